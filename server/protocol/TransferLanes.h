// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The threads that carry phrase file transfers. Copying a megabyte into a client's socket, or an
// upload with its backup onto the disk and flushing it there, takes far longer than answering a
// command line, so transfers run here (all but a download small enough to go out at once), and
// the loop that serves every connection's command lines is never held up by them. Connections
// are dealt lanes in turn as they open, and each keeps its own: one client's transfers wake the
// same thread each time. An upload waiting for the disk holds up only the transfers of the
// connections on the same lane.
#include <asio/io_context.hpp>
#include <atomic>
#include <vector>

namespace vnt {

class TransferLanes {
  public:
    explicit TransferLanes(std::vector<asio::io_context*> lanes) : lanes_(std::move(lanes)) {}

    // The lane for the next connection; safe from any thread.
    asio::io_context& Next() {
        return *lanes_[next_.fetch_add(1, std::memory_order_relaxed) % lanes_.size()];
    }

  private:
    std::vector<asio::io_context*> lanes_;
    std::atomic<unsigned> next_{0};
};

}  // namespace vnt
