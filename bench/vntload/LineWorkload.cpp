// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/LineWorkload.h"

#include <stdexcept>

#include "bench/vntload/WorkstationClient.h"

namespace vntload {

// Reads the greeting and registers if asked to, then in each step writes the same prepared line
// and waits for one reply, so a step never has more than one request outstanding. A greeting that
// the server sends must be consumed in set-up, or the first step would take it for its reply.
LineWorkload::LineWorkload(const LoadOptions& options)
    : request_(options.line + "\r\n"),
      expect_(options.expect),
      greeting_(options.greeting),
      register_(options.registerFirst),
      version_(options.clientVersion),
      prefix_(options.idPrefix) {}

asio::awaitable<void> LineWorkload::SetUp(BufferedConnection& connection, int index) const {
    WorkstationClient client(connection);
    if (greeting_) co_await client.ExpectGreeting();
    if (register_) co_await client.RegisterNumbered(version_, prefix_, index);
}

asio::awaitable<std::uint64_t> LineWorkload::Step(BufferedConnection& connection,
                                                  std::uint64_t) const {
    co_await connection.Write(request_);
    const std::string_view reply = co_await connection.ReadLine();
    // An empty prefix accepts any reply. The view is valid only until the next read, so the error
    // text copies from it.
    if (!reply.starts_with(expect_)) {
        throw std::runtime_error("unexpected reply: " + std::string(reply.substr(0, 80)));
    }
    co_return 0;
}

}  // namespace vntload
