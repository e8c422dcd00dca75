// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/WorkstationClient.h"

#include <array>
#include <stdexcept>

#include "bench/vntload/ReplyLine.h"
#include "wire/PayloadLength.h"
#include "wire/RegisterLine.h"
#include "wire/WorkstationWords.h"

namespace vntload {
namespace {

namespace tcp = vnt::tcp;

// Speaks the client side of a line protocol on one connection: Command sends a line, ReadReply
// waits for the reply's final code, and Expect turns a different code into an exception through
// Unexpected. A new connection goes through JoinNumbered before it asks for the file's state,
// fetches it or uploads it. Each exchange consumes its whole reply, because leftover lines or
// bytes would be taken for the answer to the next command.
[[noreturn]] void Unexpected(std::string_view command, int code) {
    throw std::runtime_error(std::string(command) + " answered " + std::to_string(code));
}

}  // namespace

// Taking the line by value keeps it in the coroutine's frame, so it stays alive while Write is
// suspended.
asio::awaitable<void> WorkstationClient::Command(std::string line) {
    line += "\r\n";
    co_await connection_.Write(line);
}

asio::awaitable<int> WorkstationClient::ReadReply() {
    for (;;) {
        const ReplyLine reply = ReplyLine::Parse(co_await connection_.ReadLine());
        if (reply.code < 0) throw std::runtime_error("malformed reply line");
        // Continued lines are passed over; the code of the last line counts as the reply.
        if (!reply.continued) co_return reply.code;
    }
}

// Sends nothing itself; `command` only names the exchange in the error text.
asio::awaitable<void> WorkstationClient::Expect(std::string_view command, int code) {
    if (const int got = co_await ReadReply(); got != code) Unexpected(command, got);
}

asio::awaitable<void> WorkstationClient::ExpectGreeting() {
    co_await Expect("greeting", tcp::kGreeting);
}

asio::awaitable<void> WorkstationClient::Register(const std::string& version,
                                                  const std::string& computer,
                                                  const std::string& workgroup,
                                                  const std::string& user) {
    co_await Command(std::string(tcp::kPassModeWord));
    // Registration goes on only after this one answer; any other mode ends in an exception.
    co_await Expect(tcp::kPassModeWord, tcp::kNoPass);
    std::string registration = tcp::RegisterLine(version, computer, workgroup, user);
    co_await Command(std::move(registration));
    co_await Expect(tcp::kRegisterWord, tcp::kRegistered);
}

asio::awaitable<void> WorkstationClient::RegisterNumbered(const std::string& version,
                                                          const std::string& prefix, int index) {
    const std::string number = std::to_string(index);
    // Prefix "load" and index 7 give computer "load-pc-7" and user "load-user-7", all in the
    // workgroup "load". Distinct indexes keep the names apart.
    co_await Register(version, prefix + "-pc-" + number, prefix, prefix + "-user-" + number);
}

asio::awaitable<void> WorkstationClient::JoinNumbered(const std::string& version,
                                                      const std::string& prefix, int index) {
    // The server speaks first, so the greeting has to be read before a command is sent, or it
    // would pass for that command's reply.
    co_await ExpectGreeting();
    co_await RegisterNumbered(version, prefix, index);
}

asio::awaitable<int> WorkstationClient::FileStat() {
    co_await Command(std::string(tcp::kFileStatWord));
    const int code = co_await ReadReply();
    // This reply has a second line, which must be read to keep the stream in step.
    if (code == tcp::kFileBusy) co_await connection_.ReadLine();  // the holder's ID
    if (code != tcp::kFileFree && code != tcp::kFileReadOnly && code != tcp::kFileBusy)
        Unexpected(tcp::kFileStatWord, code);
    co_return code;
}

asio::awaitable<std::uint64_t> WorkstationClient::GetFile(bool reload) {
    std::string line(tcp::kGetFileWord);
    if (reload) line.append(" ").append(tcp::kReloadParameter);
    co_await Command(std::move(line));
    const int code = co_await ReadReply();
    // These answers carry no payload, so nothing more is read and the byte count is 0.
    if (code == tcp::kUnchanged || code == tcp::kModeOnly) co_return 0;
    if (code == tcp::kFileLocationFollows) {
        co_await connection_.ReadLine();  // where the client finds the file itself
        co_return 0;
    }
    if (code != tcp::kOk) Unexpected(tcp::kGetFileWord, code);
    std::array<char, vnt::kPayloadLengthSize> length{};
    co_await connection_.ReadExact(length);
    const std::int32_t size =
        vnt::DecodePayloadLength(std::string_view(length.data(), length.size()));
    // Checked before the cast to unsigned, where -1 would become 18446744073709551615 bytes to
    // skip.
    if (size < 0)
        throw std::runtime_error(std::string(tcp::kGetFileWord) + " sent a negative length");
    // The content is consumed without being kept; the next reply starts right behind it.
    co_await connection_.Skip(static_cast<std::uint64_t>(size));
    co_return static_cast<std::uint64_t>(size);
}

asio::awaitable<void> WorkstationClient::Upload(std::string_view payload) {
    co_await Command(std::string(tcp::kTryFileModWord));
    co_await Expect(tcp::kTryFileModWord, tcp::kOk);
    co_await Command(std::string(tcp::kUpdateFileWord));
    co_await Expect(tcp::kUpdateFileWord, tcp::kOk);
    // The payload begins with its own length, so no line ending follows it and the next command
    // comes directly after its last byte.
    co_await connection_.Write(payload);
    co_await Command(std::string(tcp::kEndFileModWord));
    co_await Expect(tcp::kEndFileModWord, tcp::kOk);  // a failed save answers 256 first
}

std::string WorkstationClient::PayloadOf(std::string_view content) {
    // The length travels as a signed 32-bit number, so the content may have at most 2147483647
    // bytes. GetFile reads the same layout: the length first, then that many bytes.
    const auto length = vnt::EncodePayloadLength(static_cast<std::int32_t>(content.size()));
    return std::string(length.data(), length.size()).append(content);
}

}  // namespace vntload
