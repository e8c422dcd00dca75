// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    // The greeting, then RegisterNumbered: how a generated workstation joins the server.
    asio::awaitable<void> JoinNumbered(const std::string& version, const std::string& prefix,
                                       int index);
    // FILESTAT; returns the reply code (210, 212 or 214, whose holder line is read too).
    asio::awaitable<int> FileStat();
    // GETFILE or GETFILE RELOAD; returns the number of content bytes received (0 for 234).
    asio::awaitable<std::uint64_t> GetFile(bool reload);
    // Saves the phrase file as an editing workstation does: TRYFILEMOD, UPDATEFILE, the
    // payload (length and content, as PayloadOf makes it), ENDFILEMOD. Returns once the server
    // answered ENDFILEMOD, which it does only after the upload is stored.
    asio::awaitable<void> Upload(std::string_view payload);

    // A file payload of the command protocol: the content's length as a signed 32-bit number,
    // most significant byte first, then the content.
    static std::string PayloadOf(std::string_view content);

  private:
    // Sends one command line with its CR LF.
    asio::awaitable<void> Command(std::string line);
    asio::awaitable<int> ReadReply();
    asio::awaitable<void> Expect(std::string_view command, int code);

    BufferedConnection& connection_;
};

}  // namespace vntload
