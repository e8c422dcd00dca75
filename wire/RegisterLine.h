// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a workstation writes its REGISTER line: the command word, then version, computer,
// workgroup and user, each with every space sent as "%20" (the server decodes them with
// DecodeSpaces).
#include <string>
#include <string_view>

namespace vnt::tcp {

std::string EncodeSpaces(std::string_view text);
// The line without its CR LF.
std::string RegisterLine(std::string_view version, std::string_view computer,
                         std::string_view workgroup, std::string_view user);

}  // namespace vnt::tcp
