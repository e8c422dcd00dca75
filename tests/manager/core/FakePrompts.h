// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UserPrompts for tests: records every box shown and answers questions from a script.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "manager/core/UserPrompts.h"

namespace vnt::manager::test {

class FakePrompts final : public UserPrompts {
  public:
    struct Shown {
        int caption;
        int text;  // 0 for a system description
        QStringList arguments;
    };

    void ShowMessage(int captionText, int messageText, const QStringList& arguments) override {
        shown << Shown{captionText, messageText, arguments};
        if (whileShown) whileShown();
    }
    void ShowError(int captionText, const QString& description) override {
        shown << Shown{captionText, 0, {description}};
    }
    bool AskYesNo(int captionText, int messageText) override {
        return AskYesNoAbout(captionText, messageText, {});
    }
    bool AskYesNoAbout(int captionText, int messageText, const QStringList& arguments) override {
        asked << Shown{captionText, messageText, arguments};
        if (whileAsked) whileAsked();
        return answer;
    }
    bool AskYesNoLines(int captionText, const QList<int>& messageTexts) override {
        QStringList more;
        for (int text : messageTexts.mid(1)) more << QString::number(text);
        asked << Shown{captionText, messageTexts.value(0), more};
        if (whileAsked) whileAsked();
        return answer;
    }
    void OpenDownloadPage() override { ++downloadPagesOpened; }

    QList<Shown> shown;
    QList<Shown> asked;
    bool answer = false;
    int downloadPagesOpened = 0;
    // Runs while a message box is open (to deliver messages meanwhile).
    std::function<void()> whileShown;
    // Runs while a question is open (replies are handled meanwhile).
    std::function<void()> whileAsked;
};

}  // namespace vnt::manager::test
