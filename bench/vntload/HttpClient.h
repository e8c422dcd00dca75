// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "bench/vntload/BufferedConnection.h"

namespace vntload {

// Keep-alive HTTP/1.1 GET of one path, on any connection it is given. Immutable once built, so
// one instance serves every connection and thread. A status other than 200 or a body of unknown
// length throws std::runtime_error.
class HttpClient {
  public:
    HttpClient(const std::string& host, const std::string& path);

    // Sends the request, reads the response; returns the number of body bytes.
    asio::awaitable<std::uint64_t> Get(BufferedConnection& connection) const;

  private:
    std::string request_;
};

}  // namespace vntload
