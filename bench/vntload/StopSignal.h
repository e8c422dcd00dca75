// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vntload {

// SIGINT and SIGTERM end a run early but cleanly: the runner stops waiting, closes the
// connections and still reports what it measured. A second signal ends the process at once.
class StopSignal {
  public:
    static void Install();
    static bool Raised();
};

}  // namespace vntload
