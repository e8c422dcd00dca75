#include "manager/gui/DebugPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vnt::manager {

DebugPage::DebugPage(DebugTrace& trace, QWidget* parent) : QWidget(parent) {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName("DebugMemo");
    memo->setReadOnly(true);
    memo->setPlainText(trace.Lines().join('\n'));
    connect(&trace, &DebugTrace::lineAdded, memo, &QPlainTextEdit::appendPlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
}

}  // namespace vnt::manager
