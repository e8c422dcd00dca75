// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The service log: a bounded in-memory list of time-stamped lines mirrored to log.txt and to
// standard error. Any thread may write. A background writer gathers bursts of lines (never
// more than 100 ms behind), echoes those the mirror takes to standard error in one write and
// appends them to log.txt; it replaces log.txt whole only at the first write of a run and when
// the file has grown past the size limit by a slack, so the file holds every line the log
// holds and a bounded number of older ones. Flush waits until both are current.
// Logging never fails visibly: a line that cannot be written to the file is simply not there
// until a later write succeeds.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/service/Clock.h"
#include "server/service/JournalMirror.h"
#include "server/service/LogFile.h"
#include "server/service/LogKind.h"
#include "server/service/TimeStampCache.h"

namespace vnt {

class ServerLog {
  public:
    // What a follower of the log gets: the lines it has not seen that the log still holds, and
    // how many lines this run has written, the count it has seen after these.
    struct Tail {
        std::vector<std::string> lines;
        uint64_t written = 0;
    };

    ServerLog(const Clock& clock, std::function<std::filesystem::path()> dataFolder,
              JournalMirror mirror = {});
    ~ServerLog();

    void WriteLog(std::string_view message, LogKind kind = LogKind::Event);
    std::vector<std::string> Lines() const;
    // The lines written after the first `seen` of this run. Lines that have dropped off are
    // simply missing; a `seen` beyond what this run has written (a count of an earlier run)
    // gets every line held.
    Tail LinesAfter(uint64_t seen) const;
    std::filesystem::path LogPath() const { return dataFolder_() / "log.txt"; }

    // Switching it on starts a new log.txt with the next line, after removing what an earlier
    // run that was killed left of a replacement.
    void SetLogToFile(bool on);
    bool DoLog() const { return doLog_; }
    void SetDoLog(bool on) { doLog_ = on; }
    // Limit in units of 1024 characters (each line counted with its CR LF).
    int MaxLogSize() const { return maxLogSize_; }
    void SetMaxLogSize(int size) { maxLogSize_ = size; }

    // Blocks until log.txt holds every line written so far (when file logging is on).
    void Flush();

  private:
    // What the writer does to log.txt in one round.
    enum class FileStep { None, Append, Replace, Remove };

    int64_t LimitChars() const;
    int64_t FileBoundChars() const;  // how large log.txt may grow before it is replaced
    // With lock_ held:
    void TrimFor(size_t incomingChars);
    void QueueForFile(const std::string& line, size_t chars);
    void WakeWriter();
    bool Pending() const;
    FileStep PlanFileStep(std::string& bytes, uint64_t& chars);

    void WriterLoop();
    bool DoFileStep(FileStep step, const std::string& bytes, uint64_t chars);

    const Clock& clock_;
    std::function<std::filesystem::path()> dataFolder_;
    const JournalMirror mirror_;
    std::atomic<bool> doLog_{true};
    std::atomic<int> maxLogSize_{128};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable written_;
    TimeStampCache stamps_;
    std::deque<std::string> lines_;
    std::deque<size_t> lineChars_;
    uint64_t totalChars_ = 0;
    uint64_t linesWritten_ = 0;  // this run's; the newest line held is the linesWritten_-th
    bool logToFile_ = false;
    bool fileWanted_ = false;   // log.txt should exist (false once logging is switched off)
    bool fileChanged_ = false;  // log.txt is behind the lines
    bool fileReplace_ = true;   // the next file step writes the whole log
    std::string fileAppend_;    // lines not yet in log.txt, when it is not to be replaced
    uint64_t fileAppendChars_ = 0;
    uint64_t generation_ = 0;         // bumps with every change stderr or the file must show
    uint64_t writtenGeneration_ = 0;  // what stderr and the file show
    std::string pendingEcho_;         // lines not yet on standard error
    bool writerIdle_ = false;         // waiting for the first change
    bool hurry_ = false;              // Flush is waiting: write without gathering more
    bool stopping_ = false;
    LogFile file_;  // the writer's alone
    std::thread writer_;
};

}  // namespace vnt
