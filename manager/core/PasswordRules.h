// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the password dialog: when its buttons are enabled and what its three fields and
// the "users must enter the password" box make of the server password and its mode (0 none,
// 1 typed by the user, 2 supplied by the workstation program). The dialog only shows them.
#include <QString>

namespace vnt::manager {

struct PasswordEntry {
    QString current;
    QString newPassword;
    QString confirmation;
    bool typedByUser = false;
};

struct PasswordOutcome {
    int mode = 0;
    QString password;
    bool removed = false;  // the password was taken away: the administrator is told so
};

// The current-password field counts only when there is a password to give.
bool CurrentPasswordEnabled(const QString& password);
// The box "users must enter the password" means something only with a password.
bool TypedByUserEnabled(const QString& password, const PasswordEntry& entry);
// OK needs the right current password and a confirmed new one, or all three fields empty.
bool PasswordOkEnabled(const QString& password, const PasswordEntry& entry);
// The password and mode after OK. The mode is decided with the password as it was before, so
// removing a password while the box is unticked gives mode 2.
PasswordOutcome ApplyPasswordEntry(const QString& password, const PasswordEntry& entry);

}  // namespace vnt::manager
