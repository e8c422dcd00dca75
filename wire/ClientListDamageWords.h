// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The admin channel's words for damaged client lists (beside wire/AdminWords.h), shared by the
// server and every manager.
// While a client list (clients.txt, block.txt) has lost a line that could not be read and no
// administrator has acknowledged it, new clients get no write and no configuration access.
#include <string_view>

#include "wire/AdminWords.h"

namespace vnt::admin {

// Asks which lists are damaged. Reply, and the notice the server pushes when the state begins
// and ends: "getdamagedlists:" + the file names joined by "," (nothing after the ":" when none).
constexpr std::string_view kDamagedLists = "getdamagedlists";
// Acknowledges the damage. Reply "ackdamagedlists:" + "OK", "none" (nothing to acknowledge) or
// "failed;" + the reason (the state goes on).
constexpr std::string_view kAcknowledgeDamage = "ackdamagedlists";
constexpr std::string_view kAcknowledged = kDone;
constexpr std::string_view kNothingDamaged = "none";
constexpr std::string_view kAcknowledgeFailed = "failed;";
constexpr char kDamagedListSeparator = ',';

}  // namespace vnt::admin
