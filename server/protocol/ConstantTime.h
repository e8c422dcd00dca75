// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comparison of secrets whose time does not depend on where the texts differ.
#include <string_view>

namespace vnt {

bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace vnt
