// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/BufferedConnection.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vntload {
namespace {

// Also the longest line accepted: a reply line never comes near it.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kSkipChunk = 1024 * 1024;

// Leaves the port open at bind time, so that the port only has to be unique for the whole
// address pair at connect time rather than among every socket bound to the source address.
using BindAddressNoPort = asio::detail::socket_option::boolean<IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT>;

}  // namespace

BufferedConnection::BufferedConnection(asio::any_io_executor executor)
    : socket_(std::move(executor)), buffer_(kBufferSize) {}

asio::awaitable<void> BufferedConnection::Connect(const asio::ip::tcp::endpoint& endpoint,
                                                  const std::optional<asio::ip::address>& source) {
    if (source) {
        socket_.open(endpoint.protocol());
        socket_.set_option(BindAddressNoPort(true));
        socket_.bind(asio::ip::tcp::endpoint(*source, 0));
    }
    co_await socket_.async_connect(endpoint, asio::use_awaitable);
    socket_.set_option(asio::ip::tcp::no_delay(true));
}

asio::awaitable<void> BufferedConnection::Write(std::string_view bytes) {
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                               asio::use_awaitable);
}

// Moves what is buffered to the front and reads more behind it.
asio::awaitable<void> BufferedConnection::Fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) throw std::runtime_error("reply line too long");
    end_ += co_await socket_.async_read_some(
        asio::buffer(buffer_.data() + end_, buffer_.size() - end_), asio::use_awaitable);
}

asio::awaitable<std::string_view> BufferedConnection::ReadLine() {
    std::size_t searched = begin_;
    for (;;) {
        const char* first = buffer_.data() + searched;
        const char* last = buffer_.data() + end_;
        if (const char* lf = std::find(first, last, '\n'); lf != last) {
            const std::size_t lineBegin = begin_;
            std::size_t lineEnd = lf - buffer_.data();
            begin_ = lineEnd + 1;
            if (lineEnd > lineBegin && buffer_[lineEnd - 1] == '\r') --lineEnd;
            co_return std::string_view(buffer_.data() + lineBegin, lineEnd - lineBegin);
        }
        const std::size_t searchedPart = end_ - begin_;
        co_await Fill();
        searched = begin_ + searchedPart;
    }
}

asio::awaitable<void> BufferedConnection::ReadExact(std::span<char> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        if (begin_ == end_) co_await Fill();
        const std::size_t take = std::min(into.size() - done, end_ - begin_);
        std::memcpy(into.data() + done, buffer_.data() + begin_, take);
        begin_ += take;
        done += take;
    }
}

asio::awaitable<void> BufferedConnection::Skip(std::uint64_t count) {
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    begin_ += buffered;
    count -= buffered;
    // The rest is dropped in the kernel (MSG_TRUNC on a TCP socket consumes the bytes without
    // copying them out), a few calls per megabyte. Copying would make the generator's cost per
    // byte depend on where the payload lies in memory relative to the area it lands in: on some
    // processors a copy whose source and destination sit close together modulo the page size
    // runs several times slower, and a protocol's header length alone decides that, so one
    // server's download would measure the generator rather than the server. Nothing else is
    // read meanwhile: the server sends nothing beyond the payload before the next request. The
    // area only gives each call its length, nothing is written to it; it is shared by the
    // connections of a thread.
    static thread_local std::vector<char> scratch(kSkipChunk);
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
        count -= co_await socket_.async_receive(asio::buffer(scratch.data(), want), MSG_TRUNC,
                                                asio::use_awaitable);
    }
}

}  // namespace vntload
