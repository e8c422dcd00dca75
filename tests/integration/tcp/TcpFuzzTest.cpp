// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input of every kind against the real vntserver while a well-behaved workstation keeps
// working: the server answers it throughout, never changes the phrase file because of the bad
// input, and stops cleanly afterwards.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/support/ServerTraffic.h"

namespace vnt::test {
namespace {

// A plain socket for input no client library would send.
class RawSocket {
  public:
    explicit RawSocket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawSocket() { ::close(fd_); }
    bool Connected() const { return connected_; }
    // Sends what the server takes; it may close the connection meanwhile.
    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
    }
    void HalfClose() { ::shutdown(fd_, SHUT_WR); }
    // Closing with a reset instead of the orderly end.
    void Abort() {
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }

  private:
    int fd_;
    bool connected_ = false;
};

std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Keeps asking like a workstation until told to stop; counts answered rounds and failures.
class WellBehavedClient {
  public:
    WellBehavedClient(const ServerProcess& server, std::string expectedFile)
        : expected_(std::move(expectedFile)),
          client_(Registered(server, "steady")),
          thread_([this] { Run(); }) {}
    ~WellBehavedClient() { Finish(); }
    void Finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int Rounds() const { return rounds_; }
    const std::string& Failure() const { return failure_; }

  private:
    void Run() {
        try {
            while (!stop_) {
                const int state = client_->FileStat().code;
                if (state != 210 && state != 214)
                    throw std::runtime_error("FILESTAT " + std::to_string(state));
                std::string content;
                const auto reply = client_->GetFile(
                    true, [&content](std::string_view piece) { content.append(piece); });
                if (reply.code != 200 || content != expected_) {
                    throw std::runtime_error("GETFILE RELOAD gave another file");
                }
                ++rounds_;
            }
        } catch (const std::exception& e) {
            failure_ = e.what();
        }
    }

    std::string expected_;
    std::unique_ptr<client::WorkstationClient> client_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::string failure_;
    std::thread thread_;
};

TEST(TcpFuzzTest, BadInputNeverHurtsTheServerOrOtherClients) {
    ServerProcess server;
    const std::string phrases = "the phrase file that no bad input may change";
    WriteFile(server.DefaultPhraseFile(), phrases);
    WellBehavedClient steady(server, phrases);
    std::mt19937 random(20261215);
    const int port = server.TcpPort();
    const std::vector<std::string> words = {
        "FILESTAT",   "GETFILE",  "TRYFILEMOD", "ENDFILEMOD", "UPDATEFILE", "PASSMODE", "PASS",
        "GETDOSTATS", "CANWRITE", "CANCONFIG",  "REGISTER",   "VERSION",    "STATS",    "HELP"};

    // Random bytes, with and without line ends, ended in every way.
    for (int i = 0; i < 60; ++i) {
        RawSocket socket(port);
        ASSERT_TRUE(socket.Connected());
        std::string bytes = RandomBytes(random, random() % 20000);
        if (i % 3 == 0) bytes += "\r\n";
        socket.Send(bytes);
        if (i % 4 == 1) socket.HalfClose();
        if (i % 4 == 2) socket.Abort();
    }
    // Command words with random parameters.
    for (int i = 0; i < 200; ++i) {
        RawSocket socket(port);
        std::string line =
            words[random() % words.size()] + " " + RandomBytes(random, random() % 64);
        std::erase(line, '\n');
        socket.Send(line + "\r\n" + RandomBytes(random, random() % 16));
        if (i % 2) socket.Abort();
    }
    // Overlong lines, sent whole and in pieces.
    for (int i = 0; i < 5; ++i) {
        RawSocket socket(port);
        for (int piece = 0; piece < 20; ++piece) socket.Send(std::string(5000, 'A' + i));
    }
    // Half-closed connections: complete lines are still answered, partial ones dropped.
    for (const std::string& input : {std::string("FILESTAT"), std::string("FILESTAT\r\nGETDOS")}) {
        auto connection = RawConnection(server);
        connection->SendRaw(input);
        connection->ShutdownSending();
        if (input.find('\n') != std::string::npos) {
            EXPECT_EQ(connection->ReadLine(), "210 Ok");
        }
        EXPECT_TRUE(connection->ServerClosed());
    }
    // Connections that say nothing at all.
    for (int i = 0; i < 50; ++i) RawSocket socket(port);
    // Uploads that announce more than they send, or run until a connection that is reset.
    const std::vector<std::string> headers = {
        std::string("\x7F\xFF\xFF\xFF"), std::string("\x80\0\0\0", 4),
        std::string("\xFF\xFF\xFF\xFF"), std::string("\0\x10\0\0", 4)};
    for (size_t i = 0; i < headers.size() * 3; ++i) {
        auto uploader = Registered(server, "uploader" + std::to_string(i));
        if (!WaitUntil([&] { return uploader->TryFileMod().code == 200; }, kReplyTimeout)) {
            ADD_FAILURE() << "the lock never came free";
            break;
        }
        ASSERT_EQ(uploader->Connection().Command("UPDATEFILE").code, 200);
        uploader->Connection().SendRaw(headers[i % headers.size()] +
                                       RandomBytes(random, 1 + random() % 300000));
        // A reset, so that for the open-ended lengths the end of the stream is not taken as
        // the end of the file.
        uploader->Connection().ResetOnClose();
    }
    // Registrations with everything odd in them.
    for (int i = 0; i < 50; ++i) {
        auto connection = RawConnection(server);
        std::string line = "REGISTER " + RandomBytes(random, 1 + random() % 300);
        std::erase(line, '\n');
        connection->SendLine(line);
    }

    EXPECT_TRUE(WaitUntil([&] { return steady.Rounds() > 20; }, kReplyTimeout));
    steady.Finish();
    EXPECT_EQ(steady.Failure(), "");
    EXPECT_EQ(ReadFile(server.DefaultPhraseFile()), phrases);
    EXPECT_TRUE(WaitUntil([&] { return LeftoverFiles(server.DefaultPhraseFile()).empty(); },
                          kReplyTimeout));
    EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

}  // namespace
}  // namespace vnt::test
