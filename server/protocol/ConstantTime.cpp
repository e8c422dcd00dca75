// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/ConstantTime.h"

#include <algorithm>

namespace vnt {

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Every byte of the longer text is visited whatever the contents; only the lengths show.
    const size_t length = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

}  // namespace vnt
