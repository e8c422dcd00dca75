// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

// Starts a child process with its three standard streams on pipes, feeds it the input, gathers its
// output and error text separately and returns them with an exit code. RunProgram builds the
// child's variables through Environment, then reads both pipes in one poll loop until each reports
// its end or the deadline passes. The child is reaped after that loop in either case.
extern char** environ;

namespace vnt::test {
namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        // O_CLOEXEC keeps these descriptors out of the child; the copies dup2 makes at 0, 1 and 2
        // lack the flag and survive. A child that inherited in.write would never see the end of
        // its own input.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
};

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** it = environ; *it; ++it) {
        std::string entry = *it;
        bool replaced = false;
        for (const auto& added : extra) {
            // Both names are compared with their '=' included, so PATH=/bin is replaced by
            // PATH=/tmp, but PATHS=x stays.
            replaced |=
                entry.substr(0, entry.find('=') + 1) == added.substr(0, added.find('=') + 1);
        }
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& command,
                         const std::vector<std::string>& extraEnvironment, const std::string& input,
                         std::chrono::milliseconds timeout) {
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    std::vector<std::string> arguments = command, environment = Environment(extraEnvironment);
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends: while it holds out.write or err.write itself, read
    // never returns 0 and the loop runs to the deadline.
    close(in.read);
    close(out.write);
    close(err.write);
    if (spawned != 0) throw std::runtime_error("cannot start " + command.front());

    // A child that exits without reading its input would otherwise end the test process by
    // SIGPIPE. The setting stays in force after the return.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) (void)!write(in.write, input.data(), input.size());
    close(in.write);

    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // poll skips negative descriptors, so a finished stream is marked with -1 while the
            // other goes on.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, got);
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    // A stream still open here means the loop broke off early; the kill must precede waitpid,
    // which would otherwise block on the running child.
    if (open > 0) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    // A death by signal is reported as 128 plus its number, as shells do: SIGSEGV, 11, gives 139.
    result.exitCode =
        open > 0 ? -1 : (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return result;
}

}  // namespace vnt::test
