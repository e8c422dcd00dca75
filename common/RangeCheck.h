// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one error a number outside its allowed range raises. Its text is what the server's log
// shows after "Error reading configuration file: ", "Unable to start server: " or "UDP Server: ",
// and what an administrator's request outside the range is refused with.
#include <stdexcept>

namespace vnt {

inline std::out_of_range RangeCheckError() {
    return std::out_of_range("Range check error");
}

// Throws RangeCheckError() unless low <= value <= high.
inline void CheckRange(long long value, long long low, long long high) {
    if (value < low || value > high) throw RangeCheckError();
}

}  // namespace vnt
