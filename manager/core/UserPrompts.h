// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the manager's core asks or tells the user goes through this interface, so the
// window shows message boxes and tests answer in their place. Texts are given by number
// (the window translates them); arguments replace the text's "%s" in order.
#include <QString>
#include <QStringList>

namespace vnt::manager {

class UserPrompts {
  public:
    virtual ~UserPrompts() = default;
    // An information, warning or error box with an OK button.
    virtual void ShowMessage(int captionText, int messageText,
                             const QStringList& arguments = {}) = 0;
    // An error box whose message is a description from the system, not a numbered text.
    virtual void ShowError(int captionText, const QString& description) = 0;
    // A Yes/No question; true for Yes.
    virtual bool AskYesNo(int captionText, int messageText) = 0;
    // A Yes/No question whose text takes arguments; true for Yes. Prompts that show the text
    // fill the arguments in; the default asks the same question, for prompts that show none.
    virtual bool AskYesNoAbout(int captionText, int messageText, const QStringList& arguments) {
        static_cast<void>(arguments);
        return AskYesNo(captionText, messageText);
    }
    // A Yes/No question whose message is several texts, one per line; true for Yes.
    virtual bool AskYesNoLines(int captionText, const QList<int>& messageTexts) = 0;
    // Opens the download page in the user's web browser, in the user's language.
    virtual void OpenDownloadPage() = 0;
};

}  // namespace vnt::manager
