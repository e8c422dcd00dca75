// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServerLog.h"

#include <algorithm>
#include <cstdio>
#include <utility>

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

// Bursts of lines (a busy server logs several per command) are gathered into one write; the
// file stays well within 100 ms of the log in memory.
constexpr auto kCoalesceDelay = std::chrono::milliseconds(50);

// How far log.txt may outgrow the limit before it is replaced by the lines in memory: half the
// limit, so that each line is written about three times in all (once appended, twice on
// average in replacements) and the file stays within one and a half times the limit; at least
// a few lines' worth, so that a tiny limit does not replace the file with every line.
constexpr int64_t kMinFileSlackChars = 4096;

}  // namespace

ServerLog::ServerLog(const Clock& clock, std::function<std::filesystem::path()> dataFolder,
                     JournalMirror mirror)
    : clock_(clock),
      dataFolder_(std::move(dataFolder)),
      mirror_(mirror),
      file_([this] { return LogPath(); }) {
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

void ServerLog::WriteLog(std::string_view message, LogKind kind) {
    try {
        if (!doLog_) {
            std::lock_guard guard(lock_);
            fileWanted_ = false;
            fileChanged_ = true;
            fileReplace_ = true;
            ++generation_;
            WakeWriter();
            return;
        }
        std::lock_guard guard(lock_);
        // Stamped under the lock, so that the lines stand in the order of their time stamps.
        const std::string_view stamp = stamps_.Format(clock_.Now());
        std::string line;
        line.reserve(stamp.size() + 2 + message.size());
        line.append(stamp).append(": ").append(message);
        const size_t chars = CharCount(line);
        TrimFor(chars);
        const size_t echoedBefore = pendingEcho_.size();
        mirror_.Append(kind, stamp, message, pendingEcho_);
        const bool echoed = pendingEcho_.size() != echoedBefore;
        if (logToFile_) QueueForFile(line, chars);
        lines_.push_back(std::move(line));
        lineChars_.push_back(chars + 2);
        totalChars_ += chars + 2;
        ++linesWritten_;
        if (echoed || logToFile_) {
            ++generation_;
            WakeWriter();
        }
    } catch (...) {
        // Logging never fails visibly.
    }
}

int64_t ServerLog::LimitChars() const {
    // 64-bit so that a very large limit is just large, not a failed computation.
    return std::max<int64_t>(0, static_cast<int64_t>(maxLogSize_.load()) * 1024);
}

void ServerLog::TrimFor(size_t incomingChars) {
    const int64_t limit = LimitChars();
    while (!lines_.empty() && limit < static_cast<int64_t>(totalChars_ + incomingChars)) {
        totalChars_ -= lineChars_.front();
        lines_.pop_front();
        lineChars_.pop_front();
    }
}

int64_t ServerLog::FileBoundChars() const {
    const int64_t limit = LimitChars();
    return limit + std::max(limit / 2, kMinFileSlackChars);
}

void ServerLog::QueueForFile(const std::string& line, size_t chars) {
    fileWanted_ = true;
    fileChanged_ = true;
    if (fileReplace_) return;
    fileAppend_.append(line).append("\r\n");
    fileAppendChars_ += chars + 2;
    // Lines the writer has not taken yet stay bounded too: past the file's bound, the lines in
    // memory replace the file.
    if (static_cast<int64_t>(fileAppendChars_) > FileBoundChars()) fileReplace_ = true;
    if (fileReplace_) {
        fileAppend_.clear();
        fileAppendChars_ = 0;
    }
}

std::vector<std::string> ServerLog::Lines() const {
    std::lock_guard guard(lock_);
    return {lines_.begin(), lines_.end()};
}

ServerLog::Tail ServerLog::LinesAfter(uint64_t seen) const {
    std::lock_guard guard(lock_);
    const uint64_t dropped = linesWritten_ - lines_.size();  // written before the oldest held
    const uint64_t skip = seen > linesWritten_ || seen < dropped ? 0 : seen - dropped;
    return {{lines_.begin() + static_cast<std::ptrdiff_t>(skip), lines_.end()}, linesWritten_};
}

void ServerLog::SetLogToFile(bool on) {
    if (on) {
        for (const auto& path : file_.RemoveLeftovers())
            WriteLog("Left-over temporary file removed: " + path.string());
    }
    std::lock_guard guard(lock_);
    if (on && !logToFile_) fileReplace_ = true;  // each run starts a new log.txt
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

ServerLog::FileStep ServerLog::PlanFileStep(std::string& bytes, uint64_t& chars) {
    if (!std::exchange(fileChanged_, false)) return FileStep::None;
    if (!fileWanted_) return FileStep::Remove;
    const bool replace = std::exchange(fileReplace_, false) ||
                         static_cast<int64_t>(file_.Chars() + fileAppendChars_) > FileBoundChars();
    if (replace) {
        bytes.reserve(totalChars_ + lines_.size());
        for (const auto& line : lines_) bytes.append(line).append("\r\n");
        chars = totalChars_;
    } else {
        bytes.swap(fileAppend_);
        chars = fileAppendChars_;
    }
    fileAppend_.clear();
    fileAppendChars_ = 0;
    return replace ? FileStep::Replace : FileStep::Append;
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
        std::string bytes;
        uint64_t chars = 0;
        const FileStep step = PlanFileStep(bytes, chars);
        const std::string echo = std::exchange(pendingEcho_, {});
        guard.unlock();
        if (!echo.empty()) std::fwrite(echo.data(), 1, echo.size(), stderr);
        const bool done = DoFileStep(step, bytes, chars);
        guard.lock();
        if (!done) {
            fileReplace_ = true;
            fileAppend_.clear();
            fileAppendChars_ = 0;
        }
        if (!done && step == FileStep::Append) {
            // The file may merely have gone or been changed by someone else: replace it at once,
            // and let Flush wait for that.
            fileChanged_ = true;
            hurry_ = true;
            continue;
        }
        // A failed replacement is tried again with the next line.
        writtenGeneration_ = generation;
        written_.notify_all();
    }
}

bool ServerLog::DoFileStep(FileStep step, const std::string& bytes, uint64_t chars) {
    try {
        switch (step) {
            case FileStep::None:
                return true;
            case FileStep::Append:
                return file_.Append(bytes, chars);
            case FileStep::Replace:
                return file_.Replace(bytes, chars);
            case FileStep::Remove:
                file_.Remove();
                return true;
        }
    } catch (...) {
        // The file keeps its old content until a later write succeeds.
    }
    return false;
}

}  // namespace vnt
