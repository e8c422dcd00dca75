// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/integration/adminpipe/SessionProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/vntadmin/JsonText.h"

// Runs a child program and talks to it over two pipes, one line at a time. Output bytes gather in
// buffer_; Next cuts a line off, parses it and records it in seen_, and the other readers all get
// new lines through Next. Because seen_ keeps what AnswerOf passes over, NextWhere can still find
// those lines from found_ on. At the end the input is closed first, so that the child can finish
// by itself before it is killed.
extern char** environ;

namespace vnt::test {

SessionProcess::SessionProcess(const std::vector<std::string>& command) {
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the child; the copies that dup2 puts on 0
    // and 1 do not carry the flag. A child that inherited the write end of its own input would
    // never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The argv pointers lead into these strings, so the copy must stay alive and unchanged until
    // the spawn returns; it also gives the writable char* that posix_spawn takes.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + command.front());
    ::signal(SIGPIPE, SIG_IGN);
}

SessionProcess::~SessionProcess() {
    CloseInput();
    if (Wait(std::chrono::seconds(5)) < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(output_);
}

void SessionProcess::Send(const std::string& line) {
    const std::string bytes = line + "\n";
    if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write to the session");
}

void SessionProcess::CloseInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

JsonValue SessionProcess::Next(std::chrono::milliseconds timeout) {
    // One deadline covers all the reads a line may need, so output that trickles in cannot stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text comes before the clock: a read of two and a half lines serves two calls
        // without polling, and the half waits for its newline.
        if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
            const std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            JsonValue value;
            try {
                value = ParseJson(line);
            } catch (const JsonError&) {
                // Text that is not JSON becomes an object, since null would tell the caller that
                // no line came.
                value = JsonValue{{"unreadable", line}};
            }
            seen_.push_back(value);
            return value;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{output_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[65536];
        const ssize_t got = ::read(output_, chunk, sizeof chunk);
        if (got <= 0) return {};
        buffer_.append(chunk, static_cast<size_t>(got));
    }
}

JsonValue SessionProcess::ReadUntil(const std::function<bool(const JsonValue&)>& wanted,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        JsonValue line = Next(left);
        if (line.IsNull() || wanted(line)) return line;
    }
}

// With found_ at 2 and a match at index 3, found_ becomes 4, so the same line is not returned
// twice. After reading on, it moves to the end even on a time-out, because every line before that
// was rejected or is the one returned.
JsonValue SessionProcess::NextWhere(const std::function<bool(const JsonValue&)>& wanted,
                                    std::chrono::milliseconds timeout) {
    for (; found_ < seen_.size(); ++found_) {
        if (wanted(seen_[found_])) return seen_[found_++];
    }
    JsonValue line = ReadUntil(wanted, timeout);
    found_ = seen_.size();
    return line;
}

// Looks only at lines not read yet: an answer that an earlier call already took into seen_ is not
// found here.
JsonValue SessionProcess::AnswerOf(int64_t id, std::chrono::milliseconds timeout) {
    return ReadUntil(AnswerTo(id), timeout);
}

int SessionProcess::Wait(std::chrono::milliseconds timeout) {
    // A child can be reaped only once, so later calls get the stored status.
    if (status_ >= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        ::usleep(10000);
    }
    return -1;
}

}  // namespace vnt::test
