// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Points in time as ISO 8601 text in UTC, to the second ("2026-12-19T10:30:00Z"): the form the
// server's own files and the admin tools' JSON use, the same in every locale and time zone.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

std::string IsoUtcTime(std::chrono::system_clock::time_point time);
// Exactly the form IsoUtcTime writes; nothing for anything else.
std::optional<std::chrono::system_clock::time_point> ParseIsoUtcTime(std::string_view text);

}  // namespace vnt
