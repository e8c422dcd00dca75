// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog that sets, changes or removes the server password: current, new and confirmation
// fields (masked) and the box "users must enter password manually". It only shows the rules of
// PasswordRules: which fields and buttons are enabled after every keystroke. The caller reads
// Entry() after OK and applies it. Main thread only.
#include <QDialog>

#include "manager/core/PasswordRules.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vnt::manager {

class PasswordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // Empties the fields for the server's current password; the box starts ticked when users
    // type the password now.
    void Prepare(const QString& password, bool typedByUser);
    PasswordEntry Entry() const;

  private:
    QLineEdit* AddPasswordRow(QFormLayout& form, const char* editName, const char* labelName,
                              const QString& caption, int tag);
    void UpdateButtons();

    QString password_;
    QLabel* currentLabel_ = nullptr;
    QLineEdit* current_ = nullptr;
    QLineEdit* newPassword_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QCheckBox* typedByUser_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vnt::manager
