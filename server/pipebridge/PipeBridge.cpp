// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/pipebridge/PipeBridge.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>

#include "adminsocket/AdminError.h"
#include "adminsocket/FdIo.h"
#include "adminsocket/PipeHandshake.h"
#include "adminsocket/SocketChannel.h"
#include "server/pipebridge/Utf16MessageSplitter.h"

namespace vnt {
namespace {

constexpr std::chrono::seconds kHandshakeTimeout{10};
constexpr size_t kMaxManagerMessage = 1000;

// Ignores SIGPIPE for the lifetime of the object. The earlier disposition is saved before it is
// changed, and the destructor puts it back on every way out of the scope.
class IgnoreSigpipe {
  public:
    IgnoreSigpipe() {
        ::sigaction(SIGPIPE, nullptr, &previous_);
        Set(SIG_IGN);
    }
    ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }

  private:
    static void Set(void (*handler)(int)) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigaction(SIGPIPE, &action, nullptr);
    }
    struct sigaction previous_ {};
};

// Bytes from the manager, cut into messages for the server. False at the end of the input.
bool RelayFromManager(int inFd, Utf16MessageSplitter& splitter, SocketChannel& server) {
    char buffer[4096];
    ssize_t length;
    do {
        length = ::read(inFd, buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    // End of input and a read error both end the relay; bytes the splitter still holds without a
    // terminator are not sent.
    if (length <= 0) return false;
    for (const std::string& message : splitter.Feed(std::string_view(buffer, length)))
        server.Write(message);
    return true;
}

// Relays until either side ends. Throws AdminError(ConnectionLost) when the server goes.
void Relay(SocketChannel& server, int inFd, int outFd) {
    // The splitter lives outside the loop because a message may arrive over several reads, and its
    // unfinished part must survive between them.
    Utf16MessageSplitter splitter(kMaxManagerMessage);
    for (;;) {
        pollfd entries[2] = {{server.Descriptor(), POLLIN, 0}, {inFd, POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event counts, not just POLLIN: a hangup or an error must also reach Read, or poll
        // would keep returning at once for the same descriptor.
        if (entries[0].revents != 0) {
            // Poll has already done the waiting, so Read gets a zero timeout; an empty result just
            // leads on to the manager's side.
            std::optional<std::string> bytes = server.Read(std::chrono::milliseconds(0));
            if (bytes && !WriteAll(outFd, *bytes)) return;
        }
        if (entries[1].revents != 0 && !RelayFromManager(inFd, splitter, server)) return;
    }
}

}  // namespace

int RunPipeBridge(const std::filesystem::path& socketPath, int inFd, int outFd) {
    IgnoreSigpipe ignoreSigpipe;
    SocketChannel server(socketPath);
    std::string handshake;
    try {
        handshake = server.Connect(kHandshakeTimeout);
    } catch (const AdminError& error) {
        std::cerr << "vntserver pipe-bridge: " << error.what() << std::endl;
        return ExitCodeOf(error.Failure());
    }
    // The handshake is passed on before it is judged, so the manager also sees a busy answer. If
    // the output is already gone, that is an ordinary end of the stream and gives 0.
    if (!WriteAll(outFd, handshake + "\n")) return 0;
    if (ParsePipeHandshake(handshake) == PipeHandshake::Busy) {
        std::cerr << "vntserver pipe-bridge: another manager is connected" << std::endl;
        return ExitCodeOf(AdminFailure::Busy);
    }
    try {
        Relay(server, inFd, outFd);
    } catch (const AdminError&) {
        // The server ended the connection: the stream ends here too.
    }
    return 0;
}

}  // namespace vnt
