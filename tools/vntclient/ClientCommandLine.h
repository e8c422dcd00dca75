// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vntclient's command line:
//   vntclient [--host H] [--port P] [--password-file FILE | --password PW] [--user U]
//             [--workgroup W] [--computer C] [--client-version V] [--pipe-key KEY]
//             COMMAND [ARGS]
// with the commands status, get [--reload] FILE, put FILE, lock, unlock, version and
// watch FILE [--interval S]; --help and --version (this program's) anywhere. Options may stand
// before or after the command. Parsing is pure; the caller fills in defaults that come from the
// system.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vnt::client {

enum class ClientCommand { None, Status, Get, Put, Lock, Unlock, Version, Watch };

struct ClientCommandLine {
    std::string host = "localhost";
    int port = 1026;
    std::optional<std::string> password;
    std::optional<std::string> passwordFile;
    std::optional<std::string> user, workgroup, computer;
    std::optional<std::string> clientVersion;
    std::optional<std::string> pipeKey;
    ClientCommand command = ClientCommand::None;
    bool help = false;
    bool version = false;  // --version: this program's own, not the server's
    bool reload = false;
    std::string file;
    int intervalSeconds = 60;
};

// A command line that cannot be used; the message says why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

ClientCommandLine ParseClientCommandLine(const std::vector<std::string>& arguments);
// The help text, for one command or (None) for the program.
std::string ClientUsage(ClientCommand command);

}  // namespace vnt::client
