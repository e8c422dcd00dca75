// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The socket of a command connection: a TCP socket whose reads cost one system call per request.
//
// Asio's reactor registers sockets edge-triggered and, after a read that returned data, tries
// the next read at once before waiting for readiness. A workstation sends one line and waits for
// the answer, so that early try finds nothing: every request paid a read that failed with
// EAGAIN, a third of the command loop's system calls. Here each read asks the kernel what the
// socket still holds (see ReceiveLines); when it holds nothing, not even the end of the stream,
// and the bytes read end with a line that gets an answer, the read tells the reactor the socket
// is empty, and the next read waits for the next edge, which any later data, end of stream or
// reset raises. A reset that came with the bytes read is met by sending the answer.
//
// The read is an operation of Asio's own epoll reactor, built from its internal interfaces as
// they are in the 1.22 releases; with other releases, or another reactor, a read that tries the
// socket first and waits for readiness when it is empty serves.

#include <asio/compose.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/version.hpp>

#if ASIO_VERSION / 100 == 1022 && defined(ASIO_HAS_EPOLL) && !defined(ASIO_HAS_IO_URING_AS_DEFAULT)
#define VANTOR_READ_ONCE_PER_EDGE 1
#else
#define VANTOR_READ_ONCE_PER_EDGE 0
#endif

#if VANTOR_READ_ONCE_PER_EDGE
#include <asio/async_result.hpp>
#include <asio/detail/bind_handler.hpp>
#include <asio/detail/fenced_block.hpp>
#include <asio/detail/handler_alloc_helpers.hpp>
#include <asio/detail/handler_cont_helpers.hpp>
#include <asio/detail/handler_work.hpp>
#include <asio/detail/memory.hpp>
#include <asio/detail/reactor.hpp>
#include <asio/detail/reactor_op.hpp>
#include <asio/detail/socket_ops.hpp>
#include <span>

#include "server/protocol/LineReceive.h"
#endif

#include <array>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <utility>

namespace vnt {

// Commands are short: one read of this size takes in a whole command line.
constexpr size_t kLargestCommandRead = 512;

#if VANTOR_READ_ONCE_PER_EDGE

namespace detail {

// One read of a command connection; reports a read that emptied the socket as exhausted.
template <typename Handler, typename IoExecutor, typename Sink>
class ReadAvailableOp : public asio::detail::reactor_op {
  public:
    ASIO_DEFINE_HANDLER_PTR(ReadAvailableOp);

    ReadAvailableOp(asio::detail::socket_type socket, size_t most, Sink& sink, Handler& handler,
                    const IoExecutor& ioExecutor)
        : reactor_op(std::error_code(), &ReadAvailableOp::Perform, &ReadAvailableOp::Complete),
          socket_(socket),
          most_(most),
          sink_(std::move(sink)),
          handler_(std::move(handler)),
          work_(handler_, ioExecutor) {}

    static status Perform(reactor_op* base) {
        auto* self = static_cast<ReadAvailableOp*>(base);
        std::array<char, kLargestCommandRead> buffer;
        const LineReceive read = ReceiveLines(self->socket_, std::span(buffer.data(), self->most_));
        if (read.count > 0) self->sink_(std::string_view(buffer.data(), read.count));
        if (read.wouldBlock) return not_done;
        self->ec_ = read.error;
        self->bytes_transferred_ = read.count;
        return read.drained ? done_and_exhausted : done;
    }

    // Hands the result to the handler through its executor, as Asio's own reads do.
    static void Complete(void* owner, asio::detail::operation* base, const std::error_code&,
                         std::size_t) {
        auto* self = static_cast<ReadAvailableOp*>(base);
        ptr p = {asio::detail::addressof(self->handler_), self, self};
        asio::detail::handler_work<Handler, IoExecutor> work(std::move(self->work_));
        // The handler is moved out first: the operation's memory may belong to it.
        asio::detail::binder2<Handler, std::error_code, std::size_t> bound(
            self->handler_, self->ec_, self->bytes_transferred_);
        p.h = asio::detail::addressof(bound.handler_);
        p.reset();
        if (owner) {
            asio::detail::fenced_block fence(asio::detail::fenced_block::half);
            work.complete(bound, bound.handler_);
        }
    }

  private:
    asio::detail::socket_type socket_;
    size_t most_;
    Sink sink_;
    Handler handler_;
    asio::detail::handler_work<Handler, IoExecutor> work_;
};

}  // namespace detail

#endif

class CommandSocket : public asio::ip::tcp::socket {
  public:
    explicit CommandSocket(asio::ip::tcp::socket&& socket)
        : asio::ip::tcp::socket(std::move(socket)) {
#if VANTOR_READ_ONCE_PER_EDGE
        ReportBytesLeftOnRead(native_handle());
#endif
    }

    // Reads at most `most` (1 to kLargestCommandRead) of the bytes the socket holds, waiting for
    // data when it holds none, and hands them to `sink(std::string_view)`; completes with their
    // count, or with asio::error::eof at the end of the stream. The bytes pass through a buffer
    // that exists only while they are read, so a connection waiting for its next line holds
    // none. Closing the socket ends a waiting read; a cancellation slot of the handler is not
    // connected to it.
    template <typename Sink, typename Token>
    auto async_receive_into(size_t most, Sink sink, Token&& token) {
#if VANTOR_READ_ONCE_PER_EDGE
        return asio::async_initiate<Token, void(std::error_code, std::size_t)>(
            [this, most, sink = std::move(sink)](auto handler) mutable {
                StartRead(most, sink, handler);
            },
            token);
#else
        // Tried first, then waited for: a wait would not see data that came before it.
        return asio::async_compose<Token, void(std::error_code, std::size_t)>(
            [this, most, sink = std::move(sink)](auto& self, std::error_code error = {}) mutable {
                std::array<char, kLargestCommandRead> buffer;
                const size_t count =
                    error ? 0 : read_some(asio::buffer(buffer.data(), most), error);
                if (error == asio::error::would_block || error == asio::error::try_again) {
                    async_wait(wait_read, std::move(self));
                    return;
                }
                if (count > 0) sink(std::string_view(buffer.data(), count));
                self.complete(error, count);
            },
            token, *this);
#endif
    }

#if VANTOR_READ_ONCE_PER_EDGE
  private:
    template <typename Sink, typename Handler>
    void StartRead(size_t most, Sink& sink, Handler& handler) {
        using Op = detail::ReadAvailableOp<Handler, executor_type, Sink>;
        auto& socket = impl_.get_implementation();
        const bool continuation = asio_handler_cont_helpers::is_continuation(handler);
        typename Op::ptr p = {asio::detail::addressof(handler), Op::ptr::allocate(handler),
                              nullptr};
        p.p = new (p.v) Op(socket.socket_, most, sink, handler, get_executor());
        if ((socket.state_ & asio::detail::socket_ops::non_blocking) ||
            asio::detail::socket_ops::set_internal_non_blocking(socket.socket_, socket.state_, true,
                                                                p.p->ec_)) {
            reactor_.start_op(asio::detail::reactor::read_op, socket.socket_, socket.reactor_data_,
                              p.p, continuation, true);
        } else {
            reactor_.post_immediate_completion(p.p, continuation);
        }
        p.v = p.p = nullptr;
    }

    // Looked up once: finding a service takes the context's lock.
    asio::detail::reactor& reactor_ = asio::use_service<asio::detail::reactor>(
        asio::query(get_executor(), asio::execution::context));
#endif
};

}  // namespace vnt
