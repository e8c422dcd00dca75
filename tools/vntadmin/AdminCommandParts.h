// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of vntadmin's commands share: usage errors, argument checks and finding a
// reply among the messages of an exchange.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adminsocket/AdminError.h"

namespace vnt {

AdminError UsageError(const std::string& what);
// Throws a usage error showing `form` unless there are exactly `count` arguments.
void ExpectArguments(const std::vector<std::string>& arguments, size_t count,
                     const std::string& form);
// The value of the last reply to the keyword ("getport", "setfile:" ...), if any.
std::optional<std::string> LastReply(const std::vector<std::string>& messages,
                                     std::string_view keyword);
// Throws a usage error for an ID that cannot travel in an admin message.
void CheckId(const std::string& id);

}  // namespace vnt
