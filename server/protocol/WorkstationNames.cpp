// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/WorkstationNames.h"

#include "common/AsciiText.h"

namespace vnt {

bool IsWorkstationName(std::string_view name, size_t limit) {
    // Command lines are US-ASCII: a byte is a character.
    return name.size() <= limit && !HasControlCharacter(name) &&
           name.find_first_of(";\\") == std::string_view::npos;
}

}  // namespace vnt
