// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>

#include "server/protocol/TcpCommandServer.h"

namespace vnt {

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    // An unprivileged process may raise its soft limit as far as the hard one; a refusal changes
    // nothing.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace vnt
