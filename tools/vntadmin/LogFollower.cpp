// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/LogFollower.h"

#include <algorithm>

namespace vnt {

std::vector<std::string> LogFollower::NewLines(const std::vector<std::string>& log) {
    size_t overlap = std::min(previous_.size(), log.size());
    for (; overlap > 0; --overlap) {
        if (std::equal(previous_.end() - static_cast<long>(overlap), previous_.end(), log.begin()))
            break;
    }
    previous_ = log;
    return {log.begin() + static_cast<long>(overlap), log.end()};
}

}  // namespace vnt
