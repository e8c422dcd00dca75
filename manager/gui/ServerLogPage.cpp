// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/ServerLogPage.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/core/ServerLogFile.h"
#include "manager/core/TextIds.h"
#include "manager/gui/WidgetTranslator.h"
#include "wire/AdminWords.h"

namespace vnt::manager {
namespace {

// Shows the server's log and lets it be fetched, copied and saved. Refresh only sends the command;
// the lines arrive later through AppendLine, one call each. Copy and Save take whatever the memo
// holds at that moment, even if the reply is still coming in. Save gets its path from chooseFile_
// and its time from now_, both replaceable.
const QString kGetLogCommand = QString::fromLatin1(admin::kGetLog);

// An empty memo gives no lines, where split would give one empty line. Blank lines in between are
// kept, so "a", a blank line and "b" give three.
QStringList LinesOf(const QPlainTextEdit& memo) {
    const QString text = memo.toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

}  // namespace

ServerLogPage::ServerLogPage(ManagerSession& session, const LanguageModule& language,
                             QWidget* parent)
    : QWidget(parent), session_(session), language_(language), memo_(new QPlainTextEdit(this)) {
    memo_->setObjectName("LogMemo");
    memo_->setReadOnly(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        AddButton("RefreshLogBtn", "Refresh", Tag::RefreshLogButton, &ServerLogPage::Refresh));
    buttons->addWidget(
        AddButton("LogClbBtn", "Copy to clipboard", Tag::CopyLogButton, &ServerLogPage::Copy));
    buttons->addWidget(AddButton("SaveLogBtn", "Save log to a text file", Tag::SaveLogButton,
                                 &ServerLogPage::Save));
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);

    // Set here so that Save has a chooser from the start; SetSaveFileChooser puts another in its
    // place.
    chooseFile_ = [this](const QString& title, const QString& filter, const QString& name) {
        return AskSaveFile(title, filter, name);
    };
}

// The action is a pointer to one of the page's methods, so a click runs the same code as a direct
// call to Refresh, Copy or Save.
QPushButton* ServerLogPage::AddButton(const QString& name, const QString& text, int tag,
                                      void (ServerLogPage::*action)()) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    SetTag(*button, tag);
    connect(button, &QPushButton::clicked, this, action);
    return button;
}

void ServerLogPage::Refresh() {
    // Emptied first, so the reply is not appended to the old log. If no reply comes, the page
    // stays empty.
    Clear();
    session_.SendCommand(kGetLogCommand);
}

void ServerLogPage::Clear() {
    memo_->clear();
}

void ServerLogPage::AppendLine(const QString& line) {
    // Starts a new paragraph by itself; a line that ended in its own line break would leave an
    // empty line after it.
    memo_->appendPlainText(line);
}

void ServerLogPage::Copy() {
    QGuiApplication::clipboard()->setText(memo_->toPlainText());
}

void ServerLogPage::Save() {
    const QString path = chooseFile_(language_.TranslateStr(TextId::SaveLogTitle),
                                     DialogFilter(language_.TranslateStr(TextId::SaveLogFilter)),
                                     ProposedServerLogName(now_()));
    if (path.isEmpty()) return;
    // An empty string back means the file was written; otherwise it is the reason passed on to
    // saveFailed.
    const QString failure = WriteLogLines(path, LinesOf(*memo_));
    if (!failure.isEmpty()) emit saveFailed(failure);
}

QString ServerLogPage::AskSaveFile(const QString& title, const QString& filter,
                                   const QString& proposedName) {
    QFileDialog dialog(this, title, proposedName, filter);
    dialog.setObjectName("SaveLogDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: "log" becomes "log.txt".
    dialog.setDefaultSuffix("txt");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace vnt::manager
