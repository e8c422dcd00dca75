// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/TcpConnection.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/co_spawn.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "adminsocket/FdIo.h"
#include "server/protocol/CommandProcessor.h"
#include "server/protocol/ConnectionSet.h"
#include "server/protocol/FileForSending.h"
#include "server/protocol/PayloadFraming.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/TransferLanes.h"
#include "server/protocol/UploadFile.h"
#include "server/service/VantorService.h"

namespace vnt {

namespace {

constexpr size_t kUploadChunk = 64 * 1024;

// A descriptor of the same socket for a transfer lane: ending the connection on the command loop
// closes the socket's own descriptor, never one a lane is using.
UniqueFd SecondDescriptor(int socket) {
    UniqueFd second(::dup(socket));
    if (second.Get() < 0) throw std::system_error(errno, std::generic_category());
    return second;
}

// The descriptor, to be waited on through the lane's own loop.
asio::posix::stream_descriptor Waitable(const asio::any_io_executor& lane, UniqueFd descriptor) {
    asio::posix::stream_descriptor waitable(lane, descriptor.Get());
    descriptor.Release();
    return waitable;
}

// What goes out on the command loop before the rest of a file is handed to a transfer lane.
// Copying this much into a socket costs about as much as the hand-off itself (the lane's
// wake-up, a second descriptor and its registration, the loop's wake-up at the end), so a
// phrase file this small that fits the socket's send buffer goes out at once without one; a
// larger one starts towards its client while the lane wakes up. The command loop never copies
// more than this per download, whatever the file's size or the client's pace. The phrase file
// is read by every download, so its pages are normally in memory; when they were dropped, the
// loop waits for one read of this much from the disk.
constexpr off_t kSendOnLoop = 64 * 1024;

// Copies the file from `offset` up to `end` into the non-blocking `socket`; false when the
// socket's send buffer is full before that.
bool SendFileUpTo(int socket, const FileForSending& file, off_t& offset, off_t end) {
    while (offset < end) {
        const ssize_t sent =
            ::sendfile(socket, file.Descriptor(), &offset, static_cast<size_t>(end - offset));
        const int error = errno;
        if (sent > 0) continue;
        if (sent == 0)
            throw std::runtime_error("The phrase file became shorter while it was sent.");
        if (error == EINTR) continue;
        if (error == EAGAIN) return false;
        throw std::system_error(error, std::generic_category());
    }
    return true;
}

// Writes the rest of the file, from `offset`, into the socket behind `out` (non-blocking),
// waiting for room on the descriptor's own executor. Owns the descriptor, so it closes with this
// coroutine wherever that ends. `progressed` is called before each wait that follows sent data
// and at the end of a download that had to wait: a file that goes out at once costs no call, a
// slow client's download is seen to move.
asio::awaitable<void> SendFileThrough(asio::posix::stream_descriptor out,
                                      const FileForSending& file, off_t offset,
                                      std::function<void()> progressed) {
    off_t reported = 0;
    while (!SendFileUpTo(out.native_handle(), file, offset, file.Length())) {
        if (offset > reported) progressed();
        reported = offset;
        co_await out.async_wait(asio::posix::descriptor_base::wait_write, asio::use_awaitable);
    }
    if (reported > 0) progressed();  // a slow download's end is its latest activity
}

// On a transfer lane: the rest of the file from `offset`. What fits goes out at once; only a
// client that falls behind costs the registration of `channel` with the lane's loop.
asio::awaitable<void> SendRestThrough(UniqueFd channel, const FileForSending& file, off_t offset,
                                      std::function<void()> progressed) {
    if (SendFileUpTo(channel.Get(), file, offset, file.Length())) co_return;
    co_await SendFileThrough(Waitable(co_await asio::this_coro::executor, std::move(channel)), file,
                             offset, std::move(progressed));
}

// Waits for data and reads it into `into`; the bytes read, or nothing at the end of the stream.
template <typename Stream>
asio::awaitable<std::optional<std::string_view>> ReadSomeFrom(Stream& stream,
                                                              std::span<char> into) {
    std::error_code error;
    const size_t count = co_await stream.async_read_some(
        asio::buffer(into.data(), into.size()), asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::eof) co_return std::nullopt;
    if (error) throw std::system_error(error);
    co_return std::string_view(into.data(), count);
}

// Ends the connection; the message is what the log shows as the reason.
class ConnectionEnd : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    explicit ConnectionEnd(std::string_view reason) : std::runtime_error(std::string(reason)) {}
};

// A stall stops the payload's read; the watch ends with the upload, however that ends.
struct PaceWatch {
    explicit PaceWatch(std::shared_ptr<UploadPace> watched) : pace(std::move(watched)) {
        pace->Start();
    }
    ~PaceWatch() { pace->Finish(); }
    std::shared_ptr<UploadPace> pace;
};

}  // namespace

TcpConnection::TcpConnection(asio::ip::tcp::socket socket, std::string peerAddress,
                             CommandProcessor& processor, ConnectionSet& owner,
                             TransferLanes& lanes, const UploadPaceLimit& uploadPace)
    : socket_(std::move(socket)),
      processor_(processor),
      owner_(owner),
      lane_(lanes.Next()),
      uploadPace_(uploadPace),
      quietSince_(processor.Service().GetClock().TickCount()),
      lastTransfer_(quietSince_) {
    session_.ip = std::move(peerAddress);
    session_.context = this;
    // Replies and sendfile(2) are tried at once on the non-blocking socket and wait through the
    // executor only when the socket's send buffer is full.
    std::error_code ignored;
    socket_.non_blocking(true, ignored);
    // Every reply is one whole message: nothing is gained by holding it back for more.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
}

void TcpConnection::Start() {
    StartRound(true);
}

void TcpConnection::StartRound(bool greet) {
    asio::co_spawn(socket_.get_executor(), AnswerLines(greet),
                   [self = shared_from_this()](std::exception_ptr failure, bool goOn) {
                       self->RoundEnded(failure, goOn);
                   });
}

void TcpConnection::RoundEnded(std::exception_ptr failure, bool goOn) {
    if (!failure && goOn) {
        ReceiveLines();
        return;
    }
    std::string reason;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& ending) {
            reason = EndReason(ending);
        }
    }
    asio::co_spawn(socket_.get_executor(), End(std::move(reason)),
                   [self = shared_from_this()](std::exception_ptr) {});
}

void TcpConnection::ReceiveLines() {
    // A plain handler, not a coroutine, waits here: between its commands a connection holds no
    // coroutine frame, only this read.
    socket_.async_receive_into(
        kLargestCommandRead, [this](std::string_view bytes) { reader_.Append(bytes); },
        [self = shared_from_this()](std::error_code error, size_t) {
            if (!error) {
                self->StartRound(false);
            } else if (error == asio::error::eof) {
                self->RoundEnded(
                    std::make_exception_ptr(ConnectionEnd(tcp::kConnectionClosedGracefully)),
                    false);
            } else {
                self->RoundEnded(std::make_exception_ptr(std::system_error(error)), false);
            }
        });
}

asio::awaitable<void> TcpConnection::End(std::string reason) {
    if (!reason.empty()) {
        processor_.Service().WriteLog(std::string(tcp::kLogServerMessage) + reason,
                                      LogKind::Traffic);
    }
    std::error_code ignored;
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
    co_await RunDisconnectHook();
    owner_.Remove(this);
}

void TcpConnection::Disconnect() {
    const auto self = weak_from_this().lock();
    if (!self) return;
    asio::post(socket_.get_executor(), [self] {
        self->closedByServer_ = true;
        std::error_code ignored;
        // The shutdown also ends a transfer running through the socket's second descriptor.
        self->socket_.shutdown(asio::socket_base::shutdown_both, ignored);
        self->socket_.close(ignored);
        if (self->replyHold_) self->replyHold_->cancel();
    });
}

void TcpConnection::FinishAbandoned() {
    if (!hookDone_.exchange(true)) {
        processor_.OnDisconnect(session_);
        return;
    }
    processor_.ReleaseAllEntries(session_);
}

bool TcpConnection::TransferredWithin(uint32_t now, uint32_t limitMs) const {
    return now - lastTransfer_.load(std::memory_order_relaxed) < limitMs;  // modulo 2^32
}

void TcpConnection::NoteTransfer() {
    lastTransfer_.store(processor_.Service().GetClock().TickCount(), std::memory_order_relaxed);
}

void TcpConnection::CloseIfQuiet(uint32_t now, uint32_t limitMs) {
    if (heardLine_) {
        heardLine_ = false;
        quietSince_ = now;
        return;
    }
    if (now - quietSince_ < limitMs || closedByServer_) return;
    processor_.Service().WriteLog(
        std::string(tcp::kLogTimeout) + session_.ip + std::string(tcp::kLogTimeoutDisconnecting),
        LogKind::Traffic);
    Disconnect();
}

asio::awaitable<void> TcpConnection::RunDisconnectHook() {
    if (hookDone_.exchange(true)) co_return;
    processor_.LogDisconnect(session_);
    // The command loop serves every connection: the other ones' lines are answered between
    // the batches of a connection that registered many IDs.
    while (!processor_.ReleaseEntries(session_)) {
        co_await asio::post(socket_.get_executor(), asio::use_awaitable);
    }
}

bool TcpConnection::TakeLine(std::string& line) {
    const LineReader::Status status = reader_.Next(line);
    if (status == LineReader::Status::TooLong) throw ConnectionEnd(tcp::kMaxLineLengthExceeded);
    if (status == LineReader::Status::NeedMore) return false;
    heardLine_ = true;
    return true;
}

asio::awaitable<bool> TcpConnection::AnswerLines(bool greet) {
    if (greet) co_await Write(processor_.OnConnect(session_));
    for (std::string line; TakeLine(line);) {
        CommandResult result = processor_.Execute(session_, line);
        if (result.registered) owner_.Registered(this);
        if (result.replyDelay.count() > 0) co_await HoldReply(result.replyDelay);
        if (result.followUp == FollowUp::SendFile) {
            co_await SendPhraseFile(std::move(result.output), result);
        } else if (!result.output.empty()) {
            co_await Write(std::move(result.output));
        }
        if (result.followUp == FollowUp::ReceiveFile) co_await ReceiveUpload(result);
        if (result.close) co_return false;
        if (peerClosed_) throw ConnectionEnd(tcp::kConnectionClosedGracefully);
    }
    co_return true;
}

asio::awaitable<void> TcpConnection::Write(std::string bytes, bool moreFollows) {
    // Most replies fit the socket's send buffer: sent at once, without a round through the
    // executor.
    std::error_code error;
    size_t sent = socket_.send(asio::buffer(bytes), moreFollows ? MSG_MORE : 0, error);
    if (error == asio::error::would_block || error == asio::error::try_again) {
        sent = 0;
    } else if (error) {
        throw std::system_error(error);
    }
    if (sent == bytes.size()) co_return;
    co_await asio::async_write(socket_, asio::buffer(bytes) + sent, asio::use_awaitable);
}

asio::awaitable<void> TcpConnection::HoldReply(std::chrono::milliseconds delay) {
    if (closedByServer_) throw ConnectionEnd(tcp::kDisconnected);
    replyHold_ = std::make_unique<asio::steady_timer>(socket_.get_executor(), delay);
    std::error_code cancelled;
    co_await replyHold_->async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
    replyHold_.reset();
    if (closedByServer_) throw ConnectionEnd(tcp::kDisconnected);
}

asio::awaitable<void> TcpConnection::SendPhraseFile(std::string reply,
                                                    const CommandResult& download) {
    LogWithPeer(tcp::kLogSendingFile, LogKind::Traffic);
    std::optional<FileForSending> file;
    std::string openFailure;
    try {
        file.emplace(FileForSending::Open(download.file));
    } catch (const std::exception& failure) {
        openFailure = failure.what();
    }
    std::exception_ptr broken;
    try {
        const auto length = EncodePayloadLength(file ? file->Length() : 0);
        // The answer, the length and the file's first bytes leave in one segment: a client
        // waiting for the file is woken once. Should no bytes follow, the kernel sends the held
        // ones on its own after about 200 ms.
        reply.append(length.data(), length.size());
        co_await Write(std::move(reply), file && file->Length() > 0);
        if (file) {
            if (file->Version() != download.fileVersion)
                processor_.NoteSentVersion(session_, file->Version());
            co_await SendContent(*file);
        } else {
            processor_.SendFailed();
            processor_.Service().WriteLog(std::string(tcp::kLogSendError) + openFailure,
                                          LogKind::Error);
        }
        LogWithPeer(tcp::kLogFileSent, LogKind::Traffic);
    } catch (const std::exception& failure) {
        processor_.Service().WriteLog(std::string(tcp::kLogSendError) + EndReason(failure),
                                      LogKind::Error);
        broken = std::current_exception();
    }
    // Part of a payload went out: the stream cannot be continued.
    if (broken) std::rethrow_exception(broken);
}

asio::awaitable<void> TcpConnection::SendContent(const FileForSending& file) {
    off_t offset = 0;
    const off_t onLoop = std::min<off_t>(file.Length(), kSendOnLoop);
    if (SendFileUpTo(socket_.native_handle(), file, offset, onLoop) && onLoop == file.Length()) {
        co_return;
    }
    // The rest goes from a transfer lane; this coroutine waits for it and goes on here.
    co_await asio::co_spawn(lane_,
                            SendRestThrough(SecondDescriptor(socket_.native_handle()), file, offset,
                                            [this] { NoteTransfer(); }),
                            asio::use_awaitable);
}

asio::awaitable<void> TcpConnection::ReceiveUpload(const CommandResult& upload) {
    // The payload, the flush and the backup run on a lane; this coroutine waits for them and
    // records the upload here, as a download's end is recorded.
    asio::io_context& lane = lane_;
    const UploadOutcome outcome = co_await asio::co_spawn(
        lane,
        ReceiveOnLane(Waitable(lane.get_executor(), SecondDescriptor(socket_.native_handle())),
                      upload),
        asio::use_awaitable);
    const std::string reply = processor_.FinishUpload(upload, outcome.failure, outcome.stored);
    if (!reply.empty() && socket_.is_open()) {
        try {
            co_await Write(reply);
        } catch (const std::exception&) {
            if (!outcome.ending) throw;
        }
    }
    if (outcome.ending) throw ConnectionEnd(*outcome.ending);
}

asio::awaitable<TcpConnection::UploadOutcome> TcpConnection::ReceiveOnLane(
    asio::posix::stream_descriptor channel, const CommandResult& upload) {
    // When the reply cannot be sent, no payload was asked for: the connection just ends.
    const std::string reply = processor_.BeginUpload();
    co_await asio::async_write(channel, asio::buffer(reply), asio::use_awaitable);
    UploadOutcome outcome;
    try {
        outcome.failure = co_await ReceivePayload(channel, upload, outcome.stored);
    } catch (const std::exception& broken) {
        outcome.ending = EndReason(broken);
        outcome.failure = outcome.ending;
    }
    co_return outcome;
}

asio::awaitable<std::optional<std::string>> TcpConnection::ReceivePayload(
    asio::posix::stream_descriptor& channel, const CommandResult& upload,
    PhraseFileVersion& stored) {
    PayloadFraming framing;
    UploadFile file(upload.file);
    const auto store = [&file](std::string_view piece) { file.Write(piece); };
    reader_.Consume(framing.Feed(reader_.Buffered(), store));
    const auto buffer = std::make_unique<std::array<char, kUploadChunk>>();
    const PaceWatch watch(std::make_shared<UploadPace>(channel.get_executor(), uploadPace_, [&] {
        std::error_code ignored;
        channel.cancel(ignored);
    }));
    while (!framing.Complete()) {
        std::optional<std::string_view> bytes;
        try {
            bytes = co_await ReadSomeFrom(channel, *buffer);
        } catch (const std::system_error&) {
            if (watch.pace->Stalled()) throw ConnectionEnd(tcp::kUploadStalled);
            throw;
        }
        NoteTransfer();
        if (bytes) watch.pace->Moved(bytes->size());
        if (!bytes) {
            // Ending the connection shuts the socket down, which this descriptor reads as the
            // end of the stream.
            if (closedByServer_) throw ConnectionEnd(tcp::kDisconnected);
            peerClosed_ = true;
            if (!framing.EndOfStreamCompletes()) {
                throw ConnectionEnd(tcp::kConnectionClosedGracefully);
            }
            break;
        }
        const size_t used = framing.Feed(*bytes, store);
        // Whatever follows the payload is command lines again.
        if (used < bytes->size()) reader_.Append(bytes->substr(used));
    }
    processor_.Service().WriteLog(tcp::kLogFileReceived);
    co_return file.Commit([this, &upload, &stored](TempFileBeside& content) {
        return processor_.StoreUpload(upload, content, stored);
    });
}

std::string TcpConnection::EndReason(const std::exception& failure) const {
    if (dynamic_cast<const ConnectionEnd*>(&failure)) return failure.what();
    if (closedByServer_) return std::string(tcp::kDisconnected);
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        if (system->code() == asio::error::eof) {
            return std::string(tcp::kConnectionClosedGracefully);
        }
        return system->code().message();
    }
    return failure.what();
}

void TcpConnection::LogWithPeer(std::string_view text, LogKind kind) const {
    processor_.Service().WriteLog(std::string(text) + session_.ip + ")", kind);
}

}  // namespace vnt
