// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/UdpResponder.h"

#include <asio/buffer.hpp>
#include <charconv>
#include <stdexcept>

#include "common/CodePage.h"
#include "common/RangeCheck.h"
#include "server/service/ServerLog.h"

namespace vnt {
namespace {

// Listens on one UDP socket, logs each datagram received and answers discovery requests. Activate
// starts a chain in which Receive waits for a datagram, Handle deals with it, and Receive is
// called again. One receive is pending at a time, so buffer_ and sender_ belong to the current
// datagram until Handle returns.
constexpr int kDefaultReplyPort = 1036;

// The casts keep bytes above 127 from comparing as negative numbers where char is signed.
std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

// US-ASCII reading: every byte outside 0..127 becomes "?".
std::string AsciiText(const char* data, std::size_t length) {
    std::string text(data, length);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) > 127) c = '?';
    }
    return text;
}

}  // namespace

UdpResponder::UdpResponder(asio::io_context& loop, ServerLog& log,
                           std::function<std::optional<std::string>()> replyText)
    : socket_(loop), log_(log), replyText_(std::move(replyText)) {}

void UdpResponder::Activate(int port) {
    if (socket_.is_open()) return;
    CheckRange(port, 0, 65535);
    // The socket is prepared in a local variable and moved in only once bound, so a throw leaves
    // the responder inactive.
    asio::ip::udp::socket socket(socket_.get_executor());
    socket.open(asio::ip::udp::v4());
    socket.set_option(asio::socket_base::reuse_address(true));
    socket.set_option(asio::socket_base::broadcast(true));
    socket.bind({asio::ip::address_v4::any(), static_cast<unsigned short>(port)});
    socket_ = std::move(socket);
    Receive();
}

void UdpResponder::Deactivate() {
    std::error_code ignored;
    socket_.close(ignored);
}

void UdpResponder::Receive() {
    socket_.async_receive_from(asio::buffer(buffer_), sender_,
                               [this](const std::error_code& error, std::size_t length) {
                                   // Closing and reopening at once, as a port change does, would
                                   // let the aborted handler find an open socket and start a
                                   // second receive on the same buffer.
                                   if (error == asio::error::operation_aborted) return;
                                   if (!error) Handle(length);
                                   if (socket_.is_open()) Receive();
                               });
}

void UdpResponder::Handle(std::size_t length) {
    const std::string text = AsciiText(buffer_.data(), length);
    const std::string ip = sender_.address().to_string();
    log_.WriteLog("UDP IN -> " + text + " (" + ip + ")", LogKind::Traffic);
    if (text.find("where_are_you") == std::string::npos) return;
    auto reply = replyText_();
    if (!reply) return;
    auto port = ReplyPort(text);
    if (!port) return;
    std::error_code error;
    auto bytes = CodePage::Active().EncodeUtf8(*reply);
    // With the error argument a failed send does not throw; it only leaves out the log line.
    socket_.send_to(asio::buffer(bytes), {sender_.address(), static_cast<unsigned short>(*port)}, 0,
                    error);
    if (!error) log_.WriteLog("UDP OUT -> " + *reply + " (" + ip + ")", LogKind::Traffic);
}

// "where_are_you:1040" gives 1040. Text that is no whole number, or one too large for 64 bits,
// gives 1036, whereas 70000 parses but gives nothing.
std::optional<int> UdpResponder::ReplyPort(std::string_view request) {
    auto colon = request.find(':');
    if (colon == std::string_view::npos) return kDefaultReplyPort;
    auto number = TrimControls(request.substr(colon + 1));
    int64_t port = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), port);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) {
        return kDefaultReplyPort;
    }
    if (port < 0 || port > 65535) return std::nullopt;
    return static_cast<int>(port);
}

}  // namespace vnt
