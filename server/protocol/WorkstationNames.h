// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What REGISTER accepts as a computer name, workgroup and user name: what workstation programs
// send. Computer names are host names (a DNS label holds at most 63 characters, a NetBIOS name
// 15), workgroups and domains NetBIOS or DNS names, user names account names; none of them
// holds a control character, a ";" (the separator of the manager's client records and of the
// "block:" command) or a "\" (the separator inside an ID). With these bounds the longest ID,
// 63 + 1 + 63 + 1 + 127 = 255 characters, fits every admin command that carries an ID.
#include <cstddef>
#include <string_view>

namespace vnt {

constexpr size_t kComputerNameLimit = 63;
constexpr size_t kWorkgroupLimit = 63;
constexpr size_t kUserNameLimit = 127;

// True for a name (spaces already decoded) of at most `limit` characters without any of the
// characters above. An empty name is left to the ID rule.
bool IsWorkstationName(std::string_view name, size_t limit);

}  // namespace vnt
