/*
 * Speaks the workstation's side of a command and reply protocol over one connection. The
 * constructor takes the server's greeting; after that each method sends its command and decides by
 * the numeric reply code what comes next. Some codes announce more input, such as another line, a
 * payload or a second reply, which must be read before the next command or later replies would be
 * out of step. Codes that a method does not act on go back to the caller in the reply instead of
 * being thrown.
 */
#include "tools/clientlib/WorkstationClient.h"

#include <algorithm>

#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"

namespace vnt::client {

namespace {

constexpr int kGreeting = 204;
constexpr int kPassTyped = 240;
constexpr int kPassSupplied = 241;
constexpr int kFileBusy = 214;
constexpr int kOk = 200;
constexpr int kFileLocation = 260;
constexpr int kUploadFailed = 256;

}  // namespace

std::string PassParameter(std::string_view password) {
    std::string encoded = Base64EncodeText(ScrambleText(password, PipeKey()));
    // The encoded text becomes part of a command line, so line breaks in it would cut the command
    // short.
    std::erase(encoded, '\r');
    std::erase(encoded, '\n');
    return encoded;
}

// REGISTER separates its fields by spaces, so a space inside a field has to be replaced: "Front
// Desk" becomes "Front%20Desk" and stays one field.
std::string EncodeSpaces(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        if (c == ' ') {
            encoded += "%20";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

WorkstationClient::WorkstationClient(const std::string& host, int port,
                                     std::chrono::milliseconds timeout)
    : connection_(host, port, timeout) {
    // The server speaks first. If the greeting were left unread, it would be taken for the reply
    // to the first command.
    const ProtocolReply greeting = connection_.ReadReply();
    if (greeting.code != kGreeting) {
        throw ClientError(ClientError::Kind::Protocol,
                          "unexpected greeting " + std::to_string(greeting.code));
    }
}

ProtocolReply WorkstationClient::Authenticate(const std::string& password) {
    return Authenticate([&password] { return password; });
}

ProtocolReply WorkstationClient::Authenticate(const std::function<std::string()>& password) {
    ProtocolReply mode = connection_.Command("PASSMODE");
    // The password callback runs only after one of these two codes, so a caller that prompts for
    // the password does not ask in vain. With another code the reply to PASSMODE itself is the
    // result.
    if (mode.code != kPassTyped && mode.code != kPassSupplied) return mode;
    return connection_.Command("PASS " + PassParameter(password()));
}

ProtocolReply WorkstationClient::Register(const ClientIdentity& identity) {
    return connection_.Command(
        "REGISTER " + EncodeSpaces(identity.version) + " " + EncodeSpaces(identity.computer) + " " +
        EncodeSpaces(identity.workgroup) + " " + EncodeSpaces(identity.user));
}

ProtocolReply WorkstationClient::FileStat(std::string* holder) {
    ProtocolReply reply = connection_.Command("FILESTAT");
    if (reply.code == kFileBusy) {
        // The line is read even when holder is null, since it would otherwise stay in the
        // connection and disturb the next reply.
        std::string line = connection_.ReadLine();
        if (holder) *holder = std::move(line);
    }
    return reply;
}

ProtocolReply WorkstationClient::GetFile(bool reload, const ClientConnection::Sink& sink,
                                         std::string* location) {
    ProtocolReply reply = connection_.Command(reload ? "GETFILE RELOAD" : "GETFILE");
    if (reply.code == kOk) connection_.ReadPayload(sink);
    // A location comes as one extra line in place of the payload, so sink is not called in this
    // case.
    if (reply.code == kFileLocation) {
        std::string line = connection_.ReadLine();
        if (location) *location = std::move(line);
    }
    return reply;
}

ProtocolReply WorkstationClient::TryFileMod() {
    return connection_.Command("TRYFILEMOD");
}

ProtocolReply WorkstationClient::UpdateFile(int32_t length,
                                            const std::function<size_t(char*, size_t)>& source) {
    ProtocolReply reply = connection_.Command("UPDATEFILE");
    // Without the go-ahead nothing is sent and source is not called; the caller has to check the
    // returned code.
    if (reply.code == kOk) connection_.WritePayload(length, source);
    return reply;
}

ProtocolReply WorkstationClient::EndFileMod(bool* uploadFailed) {
    ProtocolReply reply = connection_.Command("ENDFILEMOD");
    const bool failed = reply.code == kUploadFailed;
    // The failure code is followed by a second reply, which becomes the result. The first one
    // survives only in uploadFailed.
    if (failed) reply = connection_.ReadReply();
    if (uploadFailed) *uploadFailed = failed;
    return reply;
}

std::string WorkstationClient::Version(ProtocolReply* reply) {
    ProtocolReply answer = connection_.Command("VERSION");
    // The version line follows only a successful reply; otherwise the result is empty and the code
    // in reply tells why.
    std::string version = answer.code == kOk ? connection_.ReadLine() : std::string();
    if (reply) *reply = std::move(answer);
    return version;
}

}  // namespace vnt::client
