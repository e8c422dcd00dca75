// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/HttpClient.h"

#include <stdexcept>

#include "bench/vntload/HttpResponseHead.h"

namespace vntload {
namespace {

// A head of more lines than this is not a response this tool understands.
constexpr int kMostHeadLines = 100;

}  // namespace

HttpClient::HttpClient(const std::string& host, const std::string& path)
    : request_("GET " + path + " HTTP/1.1\r\nHost: " + host +
               "\r\nConnection: keep-alive\r\n\r\n") {}

// Skips exactly Content-Length bytes after the head, which leaves the connection at the start of
// the next response. A throw may leave part of a response unread, so the connection must not be
// used for another Get afterwards.
asio::awaitable<std::uint64_t> HttpClient::Get(BufferedConnection& connection) const {
    co_await connection.Write(request_);
    HttpResponseHead head;
    int lines = 0;
    while (head.AddLine(co_await connection.ReadLine())) {
        // The status line counts too, the closing empty line does not: 100 lines pass, the 101st
        // throws.
        if (++lines > kMostHeadLines) throw std::runtime_error("HTTP head too long");
    }
    if (head.Status() != 200) {
        // -1 stands for a status line that could not be parsed.
        throw std::runtime_error("HTTP status " + std::to_string(head.Status().value_or(-1)));
    }
    if (!head.ContentLength()) throw std::runtime_error("HTTP response without Content-Length");
    co_await connection.Skip(*head.ContentLength());
    co_return *head.ContentLength();
}

}  // namespace vntload
