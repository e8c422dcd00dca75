// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/ProcessChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "client/admin/BridgeFailure.h"

// Runs a helper command with its standard input and output joined to pipes, and leaves the reading
// and writing to a StreamChannel on the parent's ends. Connect has to come first: it spawns the
// process and creates stream_, which Write and Read use directly. When the stream ends before the
// handshake, ExplainEarlyEnd combines the exit code with the kept error text into the error to
// throw. The methods share pid_, which is above 0 while a process still has to be reaped and -1
// otherwise.
extern char** environ;

namespace vnt {
namespace {

struct PipePair {
    UniqueFd read, write;
};

PipePair MakePipe() {
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the child, while the copies dup2 makes on
    // descriptors 0 to 2 stay open there. If the child kept a write end of its own input pipe, it
    // would never see that input end.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw AdminError(AdminFailure::NoServer,
                         std::string("cannot create a pipe: ") + std::strerror(errno));
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

constexpr off_t kKeptErrorBytes = 4096;

UniqueFd MakeMemoryFile() {
    UniqueFd fd(::memfd_create("vantor-bridge-errors", MFD_CLOEXEC));
    if (!fd.Valid())
        throw AdminError(AdminFailure::NoServer,
                         std::string("cannot create a file in memory: ") + std::strerror(errno));
    return fd;
}

// The end of what the process wrote to the file.
std::string ReadEnd(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    const off_t start = status.st_size > kKeptErrorBytes ? status.st_size - kKeptErrorBytes : 0;
    std::string text(static_cast<size_t>(status.st_size - start), '\0');
    // With 10000 bytes in the file, start is 5904 and the last 4096 are read; with 100 it is 0.
    // pread leaves the file offset alone, which the child shares through its standard error.
    const ssize_t length = ::pread(fd, text.data(), text.size(), start);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

}  // namespace

ProcessChannel::~ProcessChannel() {
    // Closing the pipes first gives the process the end of its input, so it can finish by itself
    // before signals are used.
    stream_.reset();
    if (pid_ <= 0) return;
    if (!Reap(std::chrono::seconds(2))) {
        ::kill(pid_, SIGTERM);
        if (!Reap(std::chrono::seconds(2))) {
            ::kill(pid_, SIGKILL);
            // The hour is only an upper bound: Reap returns soon after the killed process is gone.
            Reap(std::chrono::hours(1));
        }
    }
}

std::string ProcessChannel::Connect(std::chrono::milliseconds timeout) {
    Spawn();
    return stream_->Connect(timeout);
}

void ProcessChannel::Spawn() {
    PipePair toChild = MakePipe();
    PipePair fromChild = MakePipe();
    errors_ = MakeMemoryFile();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild.read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.write.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors_.Get(), STDERR_FILENO);

    std::vector<char*> argv;
    for (std::string& part : command_) argv.push_back(part.data());
    argv.push_back(nullptr);
    // The spawn call returns its error number instead of setting errno, and looks the program up
    // in PATH.
    int error = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // After a failed spawn the value of pid_ is unspecified; -1 keeps the destructor from
        // waiting for or signalling some other process.
        pid_ = -1;
        throw AdminError(AdminFailure::NoServer,
                         "cannot start " + command_[0] + ": " + std::strerror(error));
    }
    // Only the parent's ends move into the channel. The child's ends close when this method
    // returns; a write end kept open here would hide the end of the child's output.
    stream_ = std::make_unique<StreamChannel>(std::move(fromChild.read), std::move(toChild.write),
                                              [this] { return ExplainEarlyEnd(); });
}

std::optional<int> ProcessChannel::Reap(std::chrono::milliseconds grace) {
    auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            // Once reaped, the number may be given to another process, so it must not be waited
            // for or signalled again.
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

AdminError ProcessChannel::ExplainEarlyEnd() {
    // The output can close shortly before the process exits, hence the wait. A process that was
    // killed by a signal or still runs leaves exitCode empty.
    std::optional<int> status = Reap(std::chrono::seconds(5));
    std::optional<int> exitCode;
    if (status && WIFEXITED(*status)) exitCode = WEXITSTATUS(*status);
    return ClassifyBridgeEnd(destination_, exitCode, ReadEnd(errors_.Get())).Error();
}

std::vector<std::string> SshBridgeCommand(const std::string& host) {
    const char* ssh = std::getenv("VANTOR_SSH");
    // An empty VANTOR_SSH counts as unset. BatchMode makes ssh fail rather than prompt for a
    // password, and -T asks for no terminal, which could alter the byte stream.
    std::vector<std::string> command{ssh && *ssh ? ssh : "ssh", "-T", "-o", "BatchMode=yes"};
    if (const char* options = std::getenv("VANTOR_SSH_OPTIONS")) {
        std::istringstream words(options);
        for (std::string word; words >> word;) command.push_back(word);
    }
    command.insert(command.end(), {host, "vntserver", "pipe-bridge"});
    return command;
}

}  // namespace vnt
