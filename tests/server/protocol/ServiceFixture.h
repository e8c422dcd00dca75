// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A started service object in a temporary sandbox, with an injected clock and a stand-in TCP
// command server, for tests of the protocol logic without a network. Sessions carry a fake
// connection that counts the watchdog's disconnect requests.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/protocol/CommandProcessor.h"
#include "server/service/VantorService.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {

class FakeConnection : public ClientContext {
  public:
    void Disconnect() override { ++disconnects; }
    bool TransferredWithin(uint32_t now, uint32_t limitMs) const override {
        return lastTransfer && now - *lastTransfer < limitMs;
    }
    int disconnects = 0;
    std::optional<uint32_t> lastTransfer;  // tick when file data last moved
};

class StandInCommandServer : public ICommandServer {
  public:
    explicit StandInCommandServer(bool listening) : listening_(listening) {}
    void Stop() override {}
    bool Listening() const override { return listening_; }

  private:
    bool listening_;
};

// One workstation connection as the processor sees it.
struct TestClient {
    FakeConnection connection;
    ClientSession session;

    explicit TestClient(std::string ip = "192.0.2.10") {
        session.ip = std::move(ip);
        session.context = &connection;
    }
};

class ServiceFixture : public ::testing::Test {
  protected:
    // config.ini lines under [Network] and [Clients]/[File] as the test needs them.
    void StartService(const std::string& extraConfig = "", bool listening = true) {
        std::filesystem::create_directories(temp_.Path() / "data");
        std::ofstream(temp_.Path() / "data" / "config.ini", std::ios::binary)
            << "[Network]\r\nPort=1\r\nUDPPort=0\r\n"
            << extraConfig;
        ServiceEnvironment environment;
        environment.paths.dataDir = temp_.Path() / "data";
        environment.paths.documentsDir = temp_.Path() / "documents";
        environment.clock = clock_;
        environment.commandServerFactory = [listening](int) {
            return std::make_unique<StandInCommandServer>(listening);
        };
        service_ = std::make_unique<VantorService>(loop_, std::move(environment));
        service_->ServiceStart();
        processor_ = std::make_unique<CommandProcessor>(*service_);
        service_->PipeOut().TakeAll();
    }

    void TearDown() override {
        if (service_) service_->ServiceStop();
    }

    CommandResult Run(TestClient& client, const std::string& line) {
        return processor_->Execute(client.session, line);
    }

    std::string Reply(TestClient& client, const std::string& line) {
        return Run(client, line).output;
    }

    // REGISTER with names made of the user name; the reply text.
    std::string Register(TestClient& client, const std::string& user,
                         const std::string& version = "8.1.0") {
        return Reply(client, "REGISTER " + version + " PC-" + user + " WG " + user);
    }

    std::string IDOf(const std::string& user) { return "WG\\PC-" + user + "\\" + user; }

    // Every log message written so far (time stamps dropped).
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> messages;
        for (const std::string& line : service_->Log().Lines()) {
            const size_t separator = line.find(": ");
            messages.push_back(separator == std::string::npos ? line : line.substr(separator + 2));
        }
        return messages;
    }

    bool Logged(const std::string& message) const {
        for (const std::string& logged : LogMessages()) {
            if (logged == message) return true;
        }
        return false;
    }

    // The messages queued for the manager since the last call.
    std::vector<std::string> ManagerMessages() {
        std::vector<std::string> messages;
        const std::string text = service_->PipeOut().TakeAll();
        size_t start = 0;
        for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1) {
            messages.push_back(text.substr(start, end - start));
        }
        return messages;
    }

    ClientEntry& EntryOf(const std::string& id) {
        const int index = service_->Registry().Clients().IndexOf(id);
        EXPECT_GE(index, 0) << id;
        return service_->Registry().Clients().Entry(index);
    }

    std::filesystem::path PhraseFile() const {
        return service_->PhraseFile().Store().FileLocation();
    }

    TempFolder temp_;
    asio::io_context loop_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::unique_ptr<VantorService> service_;
    std::unique_ptr<CommandProcessor> processor_;
};

}  // namespace vnt::test
