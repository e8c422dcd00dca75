#include "server/service/ServerLog.h"

#include <cstdio>
#include <utility>

#include "common/AtomicFile.h"
#include "server/service/DateTimeFormat.h"

namespace vnt {
namespace {

// Length in UTF-16 code units, the unit the size limit counts in.
size_t CharCount(std::string_view utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++count;
        if (c >= 0xF0) ++count;  // a surrogate pair
    }
    return count;
}

// Bursts of lines (a busy server logs several per command) are gathered into one rewrite; the
// file stays well within 100 ms of the log in memory.
constexpr auto kCoalesceDelay = std::chrono::milliseconds(50);

}  // namespace

ServerLog::ServerLog(const Clock& clock, std::function<std::filesystem::path()> dataFolder,
                     bool echoToStderr)
    : clock_(clock), dataFolder_(std::move(dataFolder)), echo_(echoToStderr) {
    writer_ = std::thread([this] { WriterLoop(); });
}

ServerLog::~ServerLog() {
    Flush();
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void ServerLog::WriteLog(std::string_view message) {
    try {
        if (!doLog_) {
            std::lock_guard guard(lock_);
            fileWanted_ = false;
            fileChanged_ = true;
            ++generation_;
            WakeWriter();
            return;
        }
        std::string line = FormatProcessDateTime(clock_.Now());
        line.append(": ").append(message);
        const size_t chars = CharCount(line);
        std::lock_guard guard(lock_);
        TrimFor(chars);
        if (echo_) pendingEcho_.append(line).append("\n");
        lines_.push_back(std::move(line));
        lineChars_.push_back(chars + 2);
        totalChars_ += chars + 2;
        if (logToFile_) {
            fileWanted_ = true;
            fileChanged_ = true;
        }
        if (echo_ || logToFile_) {
            ++generation_;
            WakeWriter();
        }
    } catch (...) {
        // Logging never fails visibly.
    }
}

void ServerLog::TrimFor(size_t incomingChars) {
    // 64-bit so that a very large limit is just large, not a failed computation.
    const int64_t limit = static_cast<int64_t>(maxLogSize_.load()) * 1024;
    while (!lines_.empty() && limit < static_cast<int64_t>(totalChars_ + incomingChars)) {
        totalChars_ -= lineChars_.front();
        lines_.pop_front();
        lineChars_.pop_front();
    }
}

std::vector<std::string> ServerLog::Lines() const {
    std::lock_guard guard(lock_);
    return {lines_.begin(), lines_.end()};
}

void ServerLog::SetLogToFile(bool on) {
    std::lock_guard guard(lock_);
    logToFile_ = on;
}

void ServerLog::Flush() {
    std::unique_lock guard(lock_);
    const uint64_t target = generation_;
    if (Pending()) {
        hurry_ = true;
        wake_.notify_one();
    }
    written_.wait(guard, [&] { return writtenGeneration_ >= target; });
}

// Only an idle writer needs the wake-up: a busy one takes every line when it gathers them, so
// a burst of lines costs no system call per line.
void ServerLog::WakeWriter() {
    if (writerIdle_) wake_.notify_one();
}

bool ServerLog::Pending() const {
    return generation_ != writtenGeneration_;
}

void ServerLog::WriterLoop() {
    std::unique_lock guard(lock_);
    for (;;) {
        writerIdle_ = true;
        wake_.wait(guard, [&] { return stopping_ || Pending(); });
        writerIdle_ = false;
        if (!Pending() && stopping_) return;
        // Let a burst of lines gather so that one write covers them all.
        wake_.wait_for(guard, kCoalesceDelay, [&] { return stopping_ || hurry_; });
        hurry_ = false;
        const uint64_t generation = generation_;
        const bool fileChanged = std::exchange(fileChanged_, false);
        const bool wanted = fileWanted_;
        const std::string echo = std::exchange(pendingEcho_, {});
        std::string content;
        if (fileChanged && wanted) {
            content.reserve(totalChars_ + lines_.size());
            for (const auto& line : lines_) content.append(line).append("\r\n");
        }
        guard.unlock();
        if (!echo.empty()) std::fwrite(echo.data(), 1, echo.size(), stderr);
        if (fileChanged) WriteFile(wanted, content);
        guard.lock();
        writtenGeneration_ = generation;
        written_.notify_all();
    }
}

void ServerLog::WriteFile(bool wanted, const std::string& content) {
    try {
        auto path = LogPath();
        if (wanted) {
            WriteFileAtomically(path, content, FileSync::Lazy);
        } else {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } catch (...) {
        // The file keeps its old content until a later write succeeds.
    }
}

}  // namespace vnt
