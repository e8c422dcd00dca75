// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ServerTraffic.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "adminsocket/SocketChannel.h"

// Gives tests their traffic with a running server: workstation connections that are open,
// registered or raw, an admin client that keeps each message it collects, and a child process with
// its output in a file. Registration goes through Connect and checks the reply code, while
// AdminMonitor passes its traffic through Collect into one growing list. WaitUntil is the shared
// polling loop behind repeated registration, waiting for a message and waiting for a child's exit.
extern char** environ;

namespace vnt::test {

namespace fs = std::filesystem;

ServerOptions WithConfig(std::vector<ConfigValue> config) {
    ServerOptions options;
    options.config = std::move(config);
    return options;
}

ServerOptions WithArguments(std::vector<std::string> arguments) {
    ServerOptions options;
    options.extraArguments = std::move(arguments);
    return options;
}

std::string IDOf(const std::string& user, const std::string& computer,
                 const std::string& workgroup) {
    // The parts are joined in the reverse of the parameter order: user "anna" with the default
    // names gives WG\PC\anna.
    return workgroup + "\\" + computer + "\\" + user;
}

std::unique_ptr<client::WorkstationClient> Connect(const ServerProcess& server) {
    return std::make_unique<client::WorkstationClient>("127.0.0.1", server.TcpPort(),
                                                       kReplyTimeout);
}

std::unique_ptr<client::WorkstationClient> Registered(const ServerProcess& server,
                                                      const std::string& user,
                                                      const std::string& computer,
                                                      const std::string& workgroup) {
    auto workstation = Connect(server);
    const auto reply = workstation->Register({"8.1.0", computer, workgroup, user});
    // Failing here, with the code in the text, stops a test before it goes on with an unregistered
    // connection.
    if (reply.code != 232) {
        throw std::runtime_error("REGISTER of " + user + " answered " + std::to_string(reply.code));
    }
    return workstation;
}

std::unique_ptr<client::WorkstationClient> RegisteredAgain(const ServerProcess& server,
                                                           const std::string& user,
                                                           const std::string& computer,
                                                           const std::string& workgroup) {
    std::unique_ptr<client::WorkstationClient> workstation;
    // Each attempt opens a new connection, and the assignment destroys the one before it. Unlike
    // Registered, this doesn't throw when the code never becomes 232: the last connection is
    // returned, and the caller can tell only from its later replies.
    WaitUntil(
        [&] {
            workstation = Connect(server);
            return workstation->Register({"8.1.0", computer, workgroup, user}).code == 232;
        },
        kReplyTimeout);
    return workstation;
}

std::unique_ptr<client::ClientConnection> RawConnection(const ServerProcess& server) {
    auto connection =
        std::make_unique<client::ClientConnection>("127.0.0.1", server.TcpPort(), kReplyTimeout);
    // Reading the greeting here means the caller's first ReadLine gets what the server sends after
    // it.
    if (connection->ReadLine() != "204 Ok") throw std::runtime_error("no greeting");
    return connection;
}

AdminMonitor::AdminMonitor(const ServerProcess& server)
    : client_(std::make_unique<SocketChannel>(server.PipePath())),
      session_(client_, kReplyTimeout) {
    client_.Connect(kReplyTimeout);
}

void AdminMonitor::Collect(const std::vector<std::string>& commands) {
    const std::vector<std::string> messages = session_.Exchange(commands);
    // Messages are appended in the order they came and never removed, so tests can check order and
    // number over the monitor's whole life.
    received_.insert(received_.end(), messages.begin(), messages.end());
}

void AdminMonitor::Send(const std::string& command) {
    Collect({command});
}

bool AdminMonitor::WaitFor(const std::string& message, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            // An exchange without commands still fetches what the server has sent. The search then
            // covers the full list, so a message from before the call satisfies it at once;
            // compare Count before and after to detect a new one.
            Collect({});
            return std::find(received_.begin(), received_.end(), message) != received_.end();
        },
        timeout);
}

// The reference is to the live list: a later Send, WaitFor or Count may add to it and invalidate
// iterators into it.
const std::vector<std::string>& AdminMonitor::Received() {
    Collect({});
    return received_;
}

size_t AdminMonitor::Count(const std::string& message) {
    const auto& all = Received();
    return static_cast<size_t>(std::count(all.begin(), all.end(), message));
}

void WriteFile(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    // An existing file is replaced, not appended to, and the stream is closed when the statement
    // ends, so the bytes are there for the next reader.
    std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::string> LeftoverFiles(const fs::path& phraseFile) {
    std::vector<std::string> names;
    // The listing isn't recursive: a subfolder is reported by its own name, and its content isn't
    // looked at.
    for (const auto& entry : fs::directory_iterator(phraseFile.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (entry.path() != phraseFile && name != "Vantor Backup") names.push_back(name);
    }
    return names;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero
    // time-out, and once more after the last sleep. A slow condition can overrun the limit, as it
    // is never interrupted.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& command) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vantor-background-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    outputFile_ = pattern;
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_TRUNC, 0);
    // This must come after the open above. Descriptor 2 becomes a copy of 1 and shares its file
    // offset, so the two streams follow each other in the file instead of overwriting one another.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn doesn't search PATH, so command[0] has to be a path to the program.
    const int result = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) throw std::runtime_error("cannot start " + command[0]);
}

BackgroundProgram::~BackgroundProgram() {
    // A child already reaped by Wait must not be signalled, as its process ID may belong to
    // another process by now. Otherwise the blocking waitpid after the kill leaves no zombie
    // behind.
    if (!exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    fs::remove(outputFile_, ignored);
}

void BackgroundProgram::Signal(int signal) const {
    ::kill(pid_, signal);
}

int BackgroundProgram::Wait(std::chrono::milliseconds timeout) {
    WaitUntil(
        [this] {
            int status = 0;
            // Checking exited_ first keeps waitpid from running again after the child was reaped,
            // so Wait can be repeated and returns the same status. After a time-out the child
            // keeps running and a later call can still collect it.
            if (!exited_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return exited_;
        },
        timeout);
    return exited_ ? status_ : -1;
}

std::string BackgroundProgram::Output() const {
    // The file is read anew each time, so a call while the program runs returns what it has
    // written so far.
    return ReadFile(outputFile_);
}

}  // namespace vnt::test
