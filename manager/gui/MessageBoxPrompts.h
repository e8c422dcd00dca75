// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's questions and messages as message boxes: texts by number from the language
// module, arguments filled into the text's marks. Also the update check's one question and the
// download page, opened in the user's web browser in the user's language. Main thread only.
#include <QPointer>
#include <QWidget>

#include "manager/core/LanguageModule.h"
#include "manager/core/UpdatePrompt.h"
#include "manager/core/UserPrompts.h"

namespace vnt::manager {

class MessageBoxPrompts final : public UserPrompts, public UpdatePrompt {
  public:
    explicit MessageBoxPrompts(const LanguageModule& language);

    // The window that owns the boxes; none before it exists.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void ShowMessage(int captionText, int messageText, const QStringList& arguments = {}) override;
    void ShowError(int captionText, const QString& description) override;
    bool AskYesNo(int captionText, int messageText) override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    bool AskYesNoAbout(int captionText, int messageText, const QStringList& arguments) override;
    bool AskYesNoLines(int captionText, const QList<int>& messageTexts) override;
    void OpenDownloadPage() override;

  private:
    const LanguageModule& language_;
    QPointer<QWidget> owner_;
};

}  // namespace vnt::manager
