// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain TCP connection to the server's port on 127.0.0.1 from a chosen loopback address, so
// that a test can be two workstations at once (127.0.0.1 and 127.0.0.2 are different peers to
// the server). Lines out, lines in; closed with the object. Failures throw std::runtime_error.
#include <string>
#include <string_view>

namespace vnt::test {

class LoopbackSocket {
  public:
    LoopbackSocket(const char* from, int port);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    void Send(std::string_view line);  // adds CR LF
    // The server's next line, or "" when it closed the connection instead. Waits at most 10 s.
    std::string ReadLine();

  private:
    int fd_;
};

}  // namespace vnt::test
