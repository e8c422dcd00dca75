// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Following the server log without moving all of it each time: each ask names how many lines
// of the server's run this follower has seen, the server answers with the lines after those
// and its new count, which the next ask names. The server counts every line it writes, so no
// line comes twice and none is skipped while the server still holds it. An ask for the whole
// log (a snapshot) also brings lines seen before; only those after the count are new.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vnt {

class LogFollower {
  public:
    struct Answer {
        std::vector<std::string> lines;  // as the server sent them, oldest first
        size_t fresh = 0;                // how many of the last lines are new to the follower
        bool whole = false;              // the lines are every line the server holds

        std::vector<std::string> FreshLines() const;
    };

    // The message that asks for the lines not seen yet; for every line the server holds when
    // nothing was seen yet or WantWholeLog came since the last answer.
    std::string Query() const;
    void WantWholeLog() { wantWhole_ = true; }
    // The answer to the last query in a batch of the server's messages; nothing when the batch
    // holds none.
    std::optional<Answer> Take(const std::vector<std::string>& messages);

  private:
    uint64_t seen_ = 0;
    bool wantWhole_ = true;
};

}  // namespace vnt
