// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/workstation/WorkstationClient.h"

#include <algorithm>

#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"
#include "wire/RegisterLine.h"
#include "wire/WorkstationWords.h"

namespace vnt::client {

// Carries out the client's exchanges with the server, one method for each command. A method sends
// its command, reads the reply and, for certain codes, also reads or writes the data that follows.
// That data must be consumed even if the caller has no use for it, or the next command would read
// it as its reply. The constructor takes the greeting off the connection first for the same
// reason. PassParameter strips CR and LF because Base64EncodeText breaks its output into lines,
// while a command has to stay on one line.
std::string PassParameter(std::string_view password) {
    std::string encoded = Base64EncodeText(ScrambleText(password, PipeKey()));
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return encoded;
}

WorkstationClient::WorkstationClient(const std::string& host, int port,
                                     std::chrono::milliseconds timeout)
    : connection_(host, port, timeout) {
    // The server speaks first, so the greeting is read before any command is sent. If the code is
    // wrong, the exception leaves the constructor and the already built connection_ is destroyed
    // with it.
    const ProtocolReply greeting = connection_.ReadReply();
    if (greeting.code != tcp::kGreeting) {
        throw ClientError(ClientError::Kind::Protocol,
                          "unexpected greeting " + std::to_string(greeting.code));
    }
}

ProtocolReply WorkstationClient::Authenticate(const std::string& password) {
    // Capturing by reference is enough, as the callback is used only during this call.
    return Authenticate([&password] { return password; });
}

ProtocolReply WorkstationClient::Authenticate(const std::function<std::string()>& password) {
    ProtocolReply mode = connection_.Command(tcp::kPassModeWord);
    // Any other code ends the exchange here: the password callback is not run, and the caller gets
    // the PASSMODE reply itself.
    if (mode.code != tcp::kPassTyped && mode.code != tcp::kPassSupplied) return mode;
    return connection_.Command(std::string(tcp::kPassWord) + " " + PassParameter(password()));
}

ProtocolReply WorkstationClient::Register(const ClientIdentity& identity) {
    return connection_.Command(
        tcp::RegisterLine(identity.version, identity.computer, identity.workgroup, identity.user));
}

ProtocolReply WorkstationClient::FileStat(std::string* holder) {
    ProtocolReply reply = connection_.Command(tcp::kFileStatWord);
    if (reply.code == tcp::kFileBusy) {
        // The holder line is read even when the caller passed null, so that it doesn't stay in the
        // stream.
        std::string line = connection_.ReadLine();
        if (holder) *holder = std::move(line);
    }
    return reply;
}

ProtocolReply WorkstationClient::GetFile(bool reload, const ClientConnection::Sink& sink,
                                         std::string* location) {
    ProtocolReply reply = connection_.Command(reload ? std::string(tcp::kGetFileWord) + " " +
                                                           std::string(tcp::kReloadParameter)
                                                     : std::string(tcp::kGetFileWord));
    // The reply code decides what follows: a payload for kOk, one location line for
    // kFileLocationFollows. With any other code nothing more is read and the sink is left alone.
    if (reply.code == tcp::kOk) connection_.ReadPayload(sink);
    if (reply.code == tcp::kFileLocationFollows) {
        std::string line = connection_.ReadLine();
        if (location) *location = std::move(line);
    }
    return reply;
}

ProtocolReply WorkstationClient::TryFileMod() {
    return connection_.Command(tcp::kTryFileModWord);
}

ProtocolReply WorkstationClient::UpdateFile(int32_t length,
                                            const std::function<size_t(char*, size_t)>& source) {
    ProtocolReply reply = connection_.Command(tcp::kUpdateFileWord);
    // The source is used only after kOk. The returned reply is the one to the command, not a
    // verdict on the stored file.
    if (reply.code == tcp::kOk) connection_.WritePayload(length, source);
    return reply;
}

ProtocolReply WorkstationClient::EndFileMod(bool* uploadFailed) {
    ProtocolReply reply = connection_.Command(tcp::kEndFileModWord);
    const bool failed = reply.code == tcp::kUploadFailed;
    // The failure notice comes ahead of the command's own reply, so a second reply is read and
    // returned. With 256 then 200, the caller gets 200 and *uploadFailed is true; with 200 alone
    // it is false.
    if (failed) reply = connection_.ReadReply();
    if (uploadFailed) *uploadFailed = failed;
    return reply;
}

std::string WorkstationClient::Version(ProtocolReply* reply) {
    ProtocolReply answer = connection_.Command(tcp::kVersionWord);
    // The version line exists only after kOk; reading it after a refusal would wait for a line
    // that doesn't belong to this reply. The code is checked here, before answer is moved out
    // below.
    std::string version = answer.code == tcp::kOk ? connection_.ReadLine() : std::string();
    if (reply) *reply = std::move(answer);
    return version;
}

}  // namespace vnt::client
