// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pipe whose two ends close with it; both stay invalid when the pipe cannot be made, which
// the test then sees at its first use.
#include <fcntl.h>
#include <unistd.h>

#include "adminsocket/FdIo.h"

namespace vnt::test {

struct OwnedPipe {
    OwnedPipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read.Reset(fds[0]);
            write.Reset(fds[1]);
        }
    }
    UniqueFd read, write;
};

}  // namespace vnt::test
