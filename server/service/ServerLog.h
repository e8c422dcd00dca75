#pragma once
// The service log: a bounded in-memory list of time-stamped lines mirrored to log.txt and to
// standard error. Any thread may write. A background writer gathers bursts of lines, echoes them
// to standard error in one write and rewrites log.txt whole (never more than 100 ms behind);
// Flush waits until both are current.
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

namespace vnt {

class ServerLog {
  public:
    ServerLog(const Clock& clock, std::function<std::filesystem::path()> dataFolder,
              bool echoToStderr = true);
    ~ServerLog();

    void WriteLog(std::string_view message);
    std::vector<std::string> Lines() const;
    std::filesystem::path LogPath() const { return dataFolder_() / "log.txt"; }

    void SetLogToFile(bool on);
    bool DoLog() const { return doLog_; }
    void SetDoLog(bool on) { doLog_ = on; }
    // Limit in units of 1024 characters (each line counted with its CR LF).
    int MaxLogSize() const { return maxLogSize_; }
    void SetMaxLogSize(int size) { maxLogSize_ = size; }

    // Blocks until log.txt holds every line written so far (when file logging is on).
    void Flush();

  private:
    void TrimFor(size_t incomingChars);
    void WakeWriter();     // with lock_ held
    bool Pending() const;  // with lock_ held
    void WriterLoop();
    void WriteFile(bool wanted, const std::string& content);

    const Clock& clock_;
    std::function<std::filesystem::path()> dataFolder_;
    bool echo_;
    std::atomic<bool> doLog_{true};
    std::atomic<int> maxLogSize_{128};

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<std::string> lines_;
    std::deque<size_t> lineChars_;
    uint64_t totalChars_ = 0;
    bool logToFile_ = false;
    bool fileWanted_ = false;         // log.txt should exist (false once logging is switched off)
    bool fileChanged_ = false;        // log.txt is behind the lines
    uint64_t generation_ = 0;         // bumps with every change stderr or the file must show
    uint64_t writtenGeneration_ = 0;  // what stderr and the file show
    std::string pendingEcho_;         // lines not yet on standard error
    bool writerIdle_ = false;         // waiting for the first change
    bool hurry_ = false;              // Flush is waiting: write without gathering more
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace vnt
