// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one question the update check asks the user: whether to open the download page.
// The program shows a Yes/No message box; tests answer it.
#include <QString>

class UpdatePrompt {
  public:
    virtual ~UpdatePrompt() = default;
    // True for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
};
