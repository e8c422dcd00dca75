/*
 * Runs a helper program as a child process and talks to it over two pipes, one for each direction.
 * Connect spawns the child and wraps the parent's pipe ends in a StreamChannel, which Read and
 * Write need, so Connect has to come first. If the stream ends early, the child is reaped and its
 * exit code becomes an AdminError. Reaping clears pid_, which lets the destructor skip a child
 * already collected.
 */
#include "tools/adminlib/ProcessChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vnt {
namespace {

struct PipePair {
    UniqueFd read, write;
};

PipePair MakePipe() {
    int fds[2];
    // Close-on-exec keeps the pipes' original descriptors out of the child. Holding the write end
    // of its own input, it would not see that input end.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw AdminError(AdminFailure::NoServer,
                         std::string("cannot create a pipe: ") + std::strerror(errno));
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

ProcessChannel::~ProcessChannel() {
    // The stream goes first so that the child can see the end of its input and leave by itself.
    // SIGTERM follows after two seconds and SIGKILL after two more.
    stream_.reset();
    if (pid_ <= 0) return;
    if (!Reap(std::chrono::seconds(2))) {
        ::kill(pid_, SIGTERM);
        if (!Reap(std::chrono::seconds(2))) {
            ::kill(pid_, SIGKILL);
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on standard input and output do not inherit close-on-exec, so they stay open
    // in the new program.
    posix_spawn_file_actions_adddup2(&actions, toChild.read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.write.Get(), STDOUT_FILENO);

    std::vector<char*> argv;
    // The pointers refer to command_'s own strings; command_ must hold at least the program name.
    for (std::string& part : command_) argv.push_back(part.data());
    argv.push_back(nullptr);
    // posix_spawnp returns the error number instead of setting errno.
    int error = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // The pid is unspecified after a failed spawn, and the destructor must not wait for it or
        // signal it.
        pid_ = -1;
        throw AdminError(AdminFailure::NoServer,
                         "cannot start " + command_[0] + ": " + std::strerror(error));
    }
    stream_ = std::make_unique<StreamChannel>(std::move(fromChild.read), std::move(toChild.write),
                                              [this] { return ExplainEarlyEnd(); });
}

std::optional<int> ProcessChannel::Reap(std::chrono::milliseconds grace) {
    auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // With WNOHANG, 0 means still running, and EINTR is tried again until the deadline.
        // Clearing pid_ keeps a number the system may reuse from being signalled later.
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            pid_ = -1;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

AdminError ProcessChannel::ExplainEarlyEnd() {
    std::optional<int> status = Reap(std::chrono::seconds(5));
    std::optional<int> exitCode;
    // A child killed by a signal, or still running after five seconds, yields no exit code.
    if (status && WIFEXITED(*status)) exitCode = WEXITSTATUS(*status);
    return BridgeEndError(command_[0], exitCode);
}

AdminError BridgeEndError(const std::string& program, std::optional<int> exitCode) {
    if (!exitCode)
        return AdminError(AdminFailure::ConnectionLost, program + " ended without a handshake");
    int code = *exitCode;
    if (std::optional<AdminFailure> failure = FailureOfExitCode(code)) {
        switch (*failure) {
            case AdminFailure::NoServer:
                return AdminError(*failure, "no server listens at the far end");
            case AdminFailure::NotAllowed:
                return AdminError(*failure, "this user is not allowed to administer the server");
            default:
                return AdminError(*failure,
                                  program + " ended with exit code " + std::to_string(code));
        }
    }
    if (code == 255)
        return AdminError(AdminFailure::NoServer, program + " could not reach the host");
    return AdminError(AdminFailure::ConnectionLost,
                      program + " ended with exit code " + std::to_string(code));
}

std::vector<std::string> SshBridgeCommand(const std::string& host) {
    // An empty variable counts as unset. Its text becomes a single argument, so it can name a
    // program but not add options. BatchMode stops ssh from prompting, and -T asks for no
    // terminal, which could alter the byte stream.
    const char* ssh = std::getenv("VANTOR_SSH");
    return {
        ssh && *ssh ? ssh : "ssh", "-T", "-o", "BatchMode=yes", host, "vntserver", "pipe-bridge"};
}

}  // namespace vnt
