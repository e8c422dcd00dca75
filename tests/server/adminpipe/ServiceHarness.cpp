// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/server/adminpipe/ServiceHarness.h"

#include <fstream>
#include <stdexcept>

#include "server/adminpipe/AdminCommand.h"
#include "server/service/ICommandServer.h"

namespace vnt::test {
namespace {

class StandInCommandServer final : public ICommandServer {
  public:
    void Stop() override {}
    bool Listening() const override { return true; }
};

std::vector<std::string> SplitMessages(const std::string& queued) {
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < queued.size()) {
        // "a\rb" and "a\rb\r" both give "a" and "b": a final CR adds no empty message, while a
        // lone "\r" gives one.
        size_t end = queued.find('\r', start);
        if (end == std::string::npos) end = queued.size();
        messages.push_back(queued.substr(start, end - start));
        start = end + 1;
    }
    return messages;
}

}  // namespace

ServiceHarness::ServiceHarness() {
    std::filesystem::create_directories(DataDir());
    std::filesystem::create_directories(DocumentsDir());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the service exists.
    std::ofstream(DataDir() / "config.ini") << "[Network]\nPort=1026\nUDPPort=0\n";

    ServiceEnvironment environment;
    environment.paths.dataDir = DataDir();
    environment.paths.documentsDir = DocumentsDir();
    environment.paths.programFile = "/proc/self/exe";
    environment.commandServerFactory = [this](int port) -> std::unique_ptr<ICommandServer> {
        std::lock_guard guard(lock_);
        // Checked before recording, so StartedPorts lists no port that was refused.
        if (takenPorts_.count(port)) throw std::runtime_error("Address already in use");
        startedPorts_.push_back(port);
        return std::make_unique<StandInCommandServer>();
    };
    service_ = std::make_unique<VantorService>(loop_, std::move(environment));
}

ServiceHarness::~ServiceHarness() = default;

void ServiceHarness::Start() {
    service_->ServiceStart();
    TakeMessages();
}

std::vector<std::string> ServiceHarness::TakeMessages() {
    return SplitMessages(service_->PipeOut().TakeAll());
}

std::vector<std::string> ServiceHarness::Run(const std::string& message) {
    HandleAdminMessage(*service_, message);
    return TakeMessages();
}

void ServiceHarness::AddClient(const std::string& workGroup, const std::string& computer,
                               const std::string& user, bool connected) {
    // Exclusive, because the client list is changed; it is held until the entry is complete.
    std::unique_lock guard(service_->Registry().ServerLock());
    service_->Registry().Clients().AddClient("10.0.0.1", "8.0.20", computer, workGroup, user,
                                             nullptr, service_->Settings().DefaultConfigAccess(),
                                             service_->Settings().DefaultWriteAccess(), connected);
}

bool ServiceHarness::LogHas(const std::string& text) const {
    for (const std::string& line : service_->Log().Lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void ServiceHarness::TakePort(int port) {
    std::lock_guard guard(lock_);
    takenPorts_.insert(port);
}

std::vector<int> ServiceHarness::StartedPorts() const {
    std::lock_guard guard(lock_);
    return startedPorts_;
}

}  // namespace vnt::test
