// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Following the server log by asking for it again and again: the server answers with its whole
// in-memory log, whose oldest lines drop off as new ones come. The new lines of an answer are
// those after the longest run at its start that repeats the end of the previous answer.
#include <string>
#include <vector>

namespace vnt {

class LogFollower {
  public:
    std::vector<std::string> NewLines(const std::vector<std::string>& log);

  private:
    std::vector<std::string> previous_;
};

}  // namespace vnt
