// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/PasswordRules.h"

namespace vnt::manager {
namespace {

// Works out the password dialog's enabled controls and its outcome from the server password and
// the typed fields, keeping no state. A password counts as present when the old or the new one is
// not empty.
bool HasPassword(const QString& password, const PasswordEntry& entry) {
    return !entry.newPassword.isEmpty() || !password.isEmpty();
}

int ModeAfter(const QString& password, const PasswordEntry& entry) {
    if (!HasPassword(password, entry)) return 0;
    return entry.typedByUser ? 1 : 2;
}

}  // namespace

bool CurrentPasswordEnabled(const QString& password) {
    return !password.isEmpty();
}

bool TypedByUserEnabled(const QString& password, const PasswordEntry& entry) {
    return HasPassword(password, entry);
}

bool PasswordOkEnabled(const QString& password, const PasswordEntry& entry) {
    const bool allEmpty =
        entry.current.isEmpty() && entry.newPassword.isEmpty() && entry.confirmation.isEmpty();
    // Three empty fields pass even while a password is set; ApplyPasswordEntry then keeps it, as
    // the current one does not match.
    return allEmpty || (entry.current == password && entry.newPassword == entry.confirmation);
}

PasswordOutcome ApplyPasswordEntry(const QString& password, const PasswordEntry& entry) {
    PasswordOutcome outcome{ModeAfter(password, entry), password, false};
    // With password "a", a current field of "a" and an empty new one remove it.
    if (entry.newPassword != password && entry.current == password) {
        outcome.password = entry.newPassword;
        outcome.removed = outcome.password.isEmpty();
    }
    return outcome;
}

}  // namespace vnt::manager
