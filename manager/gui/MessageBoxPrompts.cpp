// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/gui/MessageBoxPrompts.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "manager/core/TextFormat.h"
#include "manager/core/TextIds.h"
#include "manager/core/WebAddresses.h"

namespace vnt::manager {
namespace {

// Messages under the connection error and the not-done captions report a failure; the others
// inform.
QMessageBox::Icon IconOf(int captionText) {
    const bool failure =
        captionText == TextId::ConnectionErrorCaption || captionText == TextId::NotDoneCaption;
    return failure ? QMessageBox::Warning : QMessageBox::Information;
}

}  // namespace

MessageBoxPrompts::MessageBoxPrompts(const LanguageModule& language) : language_(language) {}

// The box is built by hand because the static QMessageBox helpers fix the icon, while here IconOf
// picks it from the caption. The call returns when the user has closed the box.
void MessageBoxPrompts::ShowMessage(int captionText, int messageText,
                                    const QStringList& arguments) {
    // The text is translated first and filled afterwards, so the marks that take the arguments are
    // those of the translated text.
    QMessageBox box(IconOf(captionText), language_.TranslateStr(captionText),
                    FormatText(language_.TranslateStr(messageText), arguments), QMessageBox::Ok,
                    owner_);
    box.exec();
}

// The description is shown as it comes, without translation or filling.
void MessageBoxPrompts::ShowError(int captionText, const QString& description) {
    QMessageBox::critical(owner_, language_.TranslateStr(captionText), description);
}

bool MessageBoxPrompts::AskYesNo(int captionText, int messageText) {
    return AskYesNo(language_.TranslateStr(captionText), language_.TranslateStr(messageText));
}

bool MessageBoxPrompts::AskYesNo(const QString& caption, const QString& text) {
    // No is the default button, so Enter pressed without thought declines. Escape picks No as
    // well, and any result other than Yes counts as false.
    return QMessageBox::question(owner_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Translates and fills the text, then leaves the asking to the overload that takes finished
// strings, so No is the default here too.
bool MessageBoxPrompts::AskYesNoAbout(int captionText, int messageText,
                                      const QStringList& arguments) {
    return AskYesNo(language_.TranslateStr(captionText),
                    FormatText(language_.TranslateStr(messageText), arguments));
}

// Puts each text on its own line of one question: three numbers give three lines with two line
// breaks and none at the end.
bool MessageBoxPrompts::AskYesNoLines(int captionText, const QList<int>& messageTexts) {
    QStringList lines;
    for (int text : messageTexts) lines << language_.TranslateStr(text);
    return AskYesNo(language_.TranslateStr(captionText), lines.join('\n'));
}

void MessageBoxPrompts::OpenDownloadPage() {
    QDesktopServices::openUrl(QUrl(WebAddresses::DownloadPage(language_.CurLanguageID())));
}

}  // namespace vnt::manager
