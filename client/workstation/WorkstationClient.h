// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workstation side of vntserver's TCP protocol on top of ClientConnection: the greeting,
// the password exchange, registration and the file commands, each returning the server's
// reply so the caller decides what a code means for it. Blocking; one thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/workstation/ClientConnection.h"

namespace vnt::client {

// Newer than the oldest version the server accepts (8.0.119).
inline constexpr std::string_view kDefaultClientVersion = "8.1.0";

struct ClientIdentity {
    std::string version = std::string(kDefaultClientVersion);
    std::string computer;
    std::string workgroup;
    std::string user;
};

// The PASS parameter: Base64 of the password scrambled with the shared key, without line
// breaks.
std::string PassParameter(std::string_view password);

class WorkstationClient {
  public:
    // Connects and reads the greeting (which must be 204).
    WorkstationClient(const std::string& host, int port,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // PASSMODE, then PASS when the server asks for a password (240 or 241). The reply of the
    // last command sent: 242 (no password), 200 (accepted) or 500 (refused).
    ProtocolReply Authenticate(const std::string& password);
    // The same with the password asked for only when the server wants one.
    ProtocolReply Authenticate(const std::function<std::string()>& password);
    ProtocolReply Register(const ClientIdentity& identity);

    // FILESTAT; for 214 the holder's ID follows and is stored in `holder`.
    ProtocolReply FileStat(std::string* holder = nullptr);
    // GETFILE; for 200 the payload goes to the sink, for 260 the location to `location`.
    ProtocolReply GetFile(bool reload, const ClientConnection::Sink& sink,
                          std::string* location = nullptr);
    ProtocolReply TryFileMod();
    // UPDATEFILE; on 200 the payload follows from `source`. The server answers a stored file
    // with nothing, so the outcome comes with the next command's reply: see EndFileMod.
    ProtocolReply UpdateFile(int32_t length, const std::function<size_t(char*, size_t)>& source);
    // ENDFILEMOD after an upload: a 256 before its 200 tells that the upload failed.
    ProtocolReply EndFileMod(bool* uploadFailed = nullptr);
    // VERSION: the version line (empty when refused); the reply goes to `reply`.
    std::string Version(ProtocolReply* reply = nullptr);

    ClientConnection& Connection() { return connection_; }

  private:
    ClientConnection connection_;
};

}  // namespace vnt::client
