// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/DebugPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"

namespace vnt::manager {

// Fills a read-only text box with the lines the trace already holds and from then on appends new
// ones through the trace's signal, so the page needs no update method. Two more connections drive
// a notice above the text. The trace and the language are captured by reference, so both must
// outlive the page.
DebugPage::DebugPage(DebugTrace& trace, const LanguageModule& language, QWidget* parent)
    : QWidget(parent) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("DebugMemo");
    memo->setReadOnly(true);
    memo->setPlainText(trace.Lines().join('\n'));
    connect(&trace, &DebugTrace::lineAdded, memo, &QPlainTextEdit::appendPlainText);

    // Without this notice a trace file that cannot be written would go unnoticed until the
    // user looks for it on the desktop.
    auto* fileProblem = new QLabel(this);
    fileProblem->setObjectName("DebugFileProblem");
    fileProblem->setWordWrap(true);
    fileProblem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fileProblem->hide();
    connect(&trace, &DebugTrace::writeFailed, fileProblem,
            [fileProblem, &language](const QString& file, const QString& reason) {
                fileProblem->setText(
                    FormatText(language.TranslateStr(TextId::TraceNotWritten), {file, reason}));
                fileProblem->show();
            });
    // A new line alone does not clear the notice: it stays until the trace also reports its file
    // whole.
    connect(&trace, &DebugTrace::lineAdded, fileProblem, [fileProblem, &trace] {
        if (trace.FileIsWhole()) fileProblem->hide();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fileProblem);
    layout->addWidget(memo);
}

}  // namespace vnt::manager
