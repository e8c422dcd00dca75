// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One workstation client's TCP connection: a coroutine on the connection's executor reads lines,
// hands each to the command processor, writes what it returns and carries out the file
// transfers: a download goes out with sendfile(2) straight from the file, a small one at once
// from the command loop, the rest of a larger one from a transfer lane; an upload is streamed
// into a temporary file, flushed and put in place with its backup on a lane, so that the command
// loop never waits for a slow client, nor for the disk beyond the read of a download's start.
// Nothing is held locked while it waits for the network or the disk. Command lines are read through
// a buffer that exists only while they are read, so an idle connection holds none; an upload reads
// through a large one for as long as it lasts. Failures end the connection; they never reach the
// server.
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "server/protocol/ClientSession.h"
#include "server/protocol/CommandSocket.h"
#include "server/protocol/LineReader.h"
#include "server/protocol/UploadPace.h"
#include "server/service/LogKind.h"

namespace vnt {

class ConnectionSet;
class FileForSending;
class CommandProcessor;
class TransferLanes;

class TcpConnection final : public ClientContext,
                            public std::enable_shared_from_this<TcpConnection> {
  public:
    // The socket's executor must run on one thread at a time (a strand or a one-thread context).
    // `peerAddress` is the client's IP address as the log and the registry show it; an upload
    // slower than `uploadPace` ends the connection. The connection is dealt one of `lanes`.
    TcpConnection(asio::ip::tcp::socket socket, std::string peerAddress,
                  CommandProcessor& processor, ConnectionSet& owner, TransferLanes& lanes,
                  const UploadPaceLimit& uploadPace = {});

    // Serves the connection on its executor until it ends, then runs the disconnect handling
    // and leaves the set. Never throws.
    void Start();
    // Ends the connection without sending anything; safe from any thread, never blocks.
    void Disconnect() override;
    // For a connection whose coroutine was abandoned when the server was torn down: runs the
    // disconnect handling, or what is left of it.
    void FinishAbandoned();
    bool TransferredWithin(uint32_t now, uint32_t limitMs) const override;
    // Closes the connection when it sent no line for `limitMs` before `now` (tick counter). A
    // line seen since the previous call restarts the measure, so the limit is kept to within
    // the interval of the calls. On the connection's executor only.
    void CloseIfQuiet(uint32_t now, uint32_t limitMs);

  private:
    // A round answers the lines that arrived (after the greeting, on the first one); false when
    // the connection is to close. Between rounds the connection waits in ReceiveLines.
    void StartRound(bool greet);
    asio::awaitable<bool> AnswerLines(bool greet);
    // The next whole line; false when more bytes are needed. Throws when the line is too long.
    bool TakeLine(std::string& line);
    void ReceiveLines();
    // Goes on with the next read, or ends the connection for the round's failure.
    void RoundEnded(std::exception_ptr failure, bool goOn);
    // `reason`, when not empty, is logged as what ended the connection.
    asio::awaitable<void> End(std::string reason);
    // `moreFollows`: the bytes are sent with MSG_MORE, so that they leave together with what is
    // sent next instead of in a small segment of their own.
    asio::awaitable<void> Write(std::string bytes, bool moreFollows = false);
    // Waits before a reply that is held back; ends the connection when it is closed meanwhile.
    asio::awaitable<void> HoldReply(std::chrono::milliseconds delay);
    // Sends `reply` (the command's answer), the payload length and the file's bytes.
    asio::awaitable<void> SendPhraseFile(std::string reply, const CommandResult& download);
    asio::awaitable<void> SendContent(const FileForSending& file);
    // What an upload on its lane came to.
    struct UploadOutcome {
        std::optional<std::string> failure;  // not stored, for this reason
        std::optional<std::string> ending;   // the connection ends, for this reason
        PhraseFileVersion stored;            // the version put in place
    };
    asio::awaitable<void> ReceiveUpload(const CommandResult& upload);
    // On a transfer lane, through `channel` (a second descriptor of the socket): the reply that
    // asks for the payload, then the payload into the phrase file with its backup.
    asio::awaitable<UploadOutcome> ReceiveOnLane(asio::posix::stream_descriptor channel,
                                                 const CommandResult& upload);
    // Reads one payload into the upload. The failure's text, or nothing when the upload is in
    // place at version `stored`.
    asio::awaitable<std::optional<std::string>> ReceivePayload(
        asio::posix::stream_descriptor& channel, const CommandResult& upload,
        PhraseFileVersion& stored);
    // Stamps the tick counter as the time file data last moved; safe from any thread.
    void NoteTransfer();
    std::string EndReason(const std::exception& failure) const;
    asio::awaitable<void> RunDisconnectHook();
    void LogWithPeer(std::string_view text, LogKind kind) const;

    CommandSocket socket_;
    // On the executor, and only while a reply is held back: an idle connection does not carry a
    // timer it seldom needs.
    std::unique_ptr<asio::steady_timer> replyHold_;
    CommandProcessor& processor_;
    ConnectionSet& owner_;
    // The lane that carries this connection's transfers: the same thread each time, still warm
    // from the last one.
    asio::io_context& lane_;
    const UploadPaceLimit uploadPace_;
    ClientSession session_;
    // On the executor, or on a lane while the executor's coroutine waits for its transfer.
    LineReader reader_;
    std::atomic<bool> hookDone_{false};
    std::atomic<bool> closedByServer_{false};  // set on the executor, read by transfers too
    bool peerClosed_ = false;                  // on the executor, or on a lane as reader_
    bool heardLine_ = false;  // on the executor only: a line since CloseIfQuiet last ran
    uint32_t quietSince_;     // on the executor only
    // Tick when file data last moved; before any transfer, when the connection was opened
    // (earlier than its registration, so it extends no client's time).
    std::atomic<uint32_t> lastTransfer_;
};

}  // namespace vnt
