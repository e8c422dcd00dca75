// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <asio.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vntload {

// One client TCP connection with a read buffer: reads lines, exact byte counts and skips
// payloads without keeping them. Owned by the coroutine that drives it and used on that
// coroutine's io_context only. Failures (closed connection, over-long line) throw.
class BufferedConnection {
  public:
    explicit BufferedConnection(asio::any_io_executor executor);

    // Connects from `source` (port chosen by the kernel at connect time) when it is given.
    asio::awaitable<void> Connect(const asio::ip::tcp::endpoint& endpoint,
                                  const std::optional<asio::ip::address>& source = {});
    asio::awaitable<void> Write(std::string_view bytes);
    // The next line without its LF and without one CR before it; valid until the next read.
    asio::awaitable<std::string_view> ReadLine();
    asio::awaitable<void> ReadExact(std::span<char> into);
    asio::awaitable<void> Skip(std::uint64_t count);

  private:
    asio::awaitable<void> Fill();

    asio::ip::tcp::socket socket_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace vntload
