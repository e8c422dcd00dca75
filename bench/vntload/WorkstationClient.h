#pragma once

#include <cstdint>
#include <string>

#include "bench/vntload/BufferedConnection.h"

namespace vntload {

// The workstation side of the command protocol, as far as the workloads need it: greeting,
// registration and the two file commands. Works on a connection it does not own; an unexpected
// reply throws std::runtime_error naming the command and the code.
class WorkstationClient {
  public:
    explicit WorkstationClient(BufferedConnection& connection) : connection_(connection) {}

    asio::awaitable<void> ExpectGreeting();
    // PASSMODE (a password-free server answers 242), then REGISTER with the given names;
    // blanks in the names are sent as %20.
    asio::awaitable<void> Register(const std::string& version, const std::string& computer,
                                   const std::string& workgroup, const std::string& user);
    // Registers as client number `index` of a run: workgroup PREFIX, computer PREFIX-pc-INDEX,
    // user PREFIX-user-INDEX, so every connection of a run has its own ID.
    asio::awaitable<void> RegisterNumbered(const std::string& version, const std::string& prefix,
                                           int index);
    // FILESTAT; returns the reply code (210, 212 or 214, whose holder line is read too).
    asio::awaitable<int> FileStat();
    // GETFILE or GETFILE RELOAD; returns the number of content bytes received (0 for 234).
    asio::awaitable<std::uint64_t> GetFile(bool reload);

  private:
    asio::awaitable<int> ReadReply();

    BufferedConnection& connection_;
};

}  // namespace vntload
