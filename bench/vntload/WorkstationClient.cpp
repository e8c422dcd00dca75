#include "bench/vntload/WorkstationClient.h"

#include <array>
#include <stdexcept>

#include "bench/vntload/ReplyLine.h"

namespace vntload {
namespace {

std::string EncodeSpaces(const std::string& text) {
    std::string encoded;
    for (char c : text) {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

[[noreturn]] void Unexpected(const char* command, int code) {
    throw std::runtime_error(std::string(command) + " answered " + std::to_string(code));
}

}  // namespace

asio::awaitable<int> WorkstationClient::ReadReply() {
    for (;;) {
        const ReplyLine reply = ReplyLine::Parse(co_await connection_.ReadLine());
        if (reply.code < 0) throw std::runtime_error("malformed reply line");
        if (!reply.continued) co_return reply.code;
    }
}

asio::awaitable<void> WorkstationClient::Expect(const char* command, int code) {
    if (const int got = co_await ReadReply(); got != code) Unexpected(command, got);
}

asio::awaitable<void> WorkstationClient::ExpectGreeting() {
    co_await Expect("greeting", 204);
}

asio::awaitable<void> WorkstationClient::Register(const std::string& version,
                                                  const std::string& computer,
                                                  const std::string& workgroup,
                                                  const std::string& user) {
    co_await connection_.Write("PASSMODE\r\n");
    co_await Expect("PASSMODE", 242);
    const std::string request = "REGISTER " + version + " " + EncodeSpaces(computer) + " " +
                                EncodeSpaces(workgroup) + " " + EncodeSpaces(user) + "\r\n";
    co_await connection_.Write(request);
    co_await Expect("REGISTER", 232);
}

asio::awaitable<void> WorkstationClient::RegisterNumbered(const std::string& version,
                                                          const std::string& prefix, int index) {
    const std::string number = std::to_string(index);
    co_await Register(version, prefix + "-pc-" + number, prefix, prefix + "-user-" + number);
}

asio::awaitable<void> WorkstationClient::JoinNumbered(const std::string& version,
                                                      const std::string& prefix, int index) {
    co_await ExpectGreeting();
    co_await RegisterNumbered(version, prefix, index);
}

asio::awaitable<int> WorkstationClient::FileStat() {
    co_await connection_.Write("FILESTAT\r\n");
    const int code = co_await ReadReply();
    if (code == 214) co_await connection_.ReadLine();  // the holder's ID
    if (code != 210 && code != 212 && code != 214) Unexpected("FILESTAT", code);
    co_return code;
}

asio::awaitable<std::uint64_t> WorkstationClient::GetFile(bool reload) {
    co_await connection_.Write(reload ? "GETFILE RELOAD\r\n" : "GETFILE\r\n");
    const int code = co_await ReadReply();
    if (code == 234 || code == 261) co_return 0;
    if (code == 260) {
        co_await connection_.ReadLine();  // where the client finds the file itself
        co_return 0;
    }
    if (code != 200) Unexpected("GETFILE", code);
    std::array<char, 4> length{};
    co_await connection_.ReadExact(length);
    const std::int32_t size = static_cast<std::int32_t>(
        (std::uint32_t(std::uint8_t(length[0])) << 24) |
        (std::uint32_t(std::uint8_t(length[1])) << 16) |
        (std::uint32_t(std::uint8_t(length[2])) << 8) | std::uint32_t(std::uint8_t(length[3])));
    if (size < 0) throw std::runtime_error("GETFILE sent a negative length");
    co_await connection_.Skip(static_cast<std::uint64_t>(size));
    co_return static_cast<std::uint64_t>(size);
}

asio::awaitable<void> WorkstationClient::Upload(std::string_view payload) {
    co_await connection_.Write("TRYFILEMOD\r\n");
    co_await Expect("TRYFILEMOD", 200);
    co_await connection_.Write("UPDATEFILE\r\n");
    co_await Expect("UPDATEFILE", 200);
    co_await connection_.Write(payload);
    co_await connection_.Write("ENDFILEMOD\r\n");
    co_await Expect("ENDFILEMOD", 200);  // a failed save answers 256 first
}

std::string WorkstationClient::PayloadOf(std::string_view content) {
    const auto size = static_cast<std::uint32_t>(content.size());
    std::string payload = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 8), static_cast<char>(size)};
    return payload.append(content);
}

}  // namespace vntload
