// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notice above the pages while the server reports damaged client lists: which lists, that
// new clients get no rights meanwhile, and an Acknowledge button that asks first and then tells
// the server. Hidden while no list is damaged. The window's UpdateControls calls ShowDamage.
// Main thread only.
#include <QFrame>

#include "manager/core/ManagerSession.h"
#include "manager/core/UserPrompts.h"

class LanguageModule;
class QLabel;
class QPushButton;

namespace vnt::manager {

class ListDamageNotice : public QFrame {
    Q_OBJECT
  public:
    ListDamageNotice(ManagerSession& session, UserPrompts& prompts, const LanguageModule& language,
                     QWidget* parent = nullptr);

    // Shows the notice for the damaged lists of the session's state, or hides it.
    void ShowDamage();

  private:
    void Acknowledge();

    ManagerSession& session_;
    UserPrompts& prompts_;
    const LanguageModule& language_;
    QLabel* text_ = nullptr;
    QPushButton* acknowledge_ = nullptr;
};

}  // namespace vnt::manager
