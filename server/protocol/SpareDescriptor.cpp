// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/SpareDescriptor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vnt {

SpareDescriptor::SpareDescriptor() {
    Take();
}

SpareDescriptor::~SpareDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void SpareDescriptor::Take() {
    // A failed open leaves -1, which the other methods read as no spare.
    descriptor_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool SpareDescriptor::CloseWaitingConnection(int listeningSocket) {
    if (descriptor_ < 0) {
        Take();
        return false;
    }
    ::close(descriptor_);
    // The spare must be closed first: accept4 needs the slot it frees.
    const int waiting = ::accept4(listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (waiting >= 0) ::close(waiting);
    // Taken after the accepted connection is closed, so that its slot is free again.
    Take();
    return waiting >= 0;
}

}  // namespace vnt
