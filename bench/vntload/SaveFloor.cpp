// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/SaveFloor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "bench/vntload/Report.h"
#include "bench/vntload/UploadWorkload.h"

namespace vntload {
namespace {

// Times durable replacements of a file and reports them as one JSON line. MeasureSaveFloor builds
// one SaveFloor and calls Replace once per round; the times go to a histogram and a running sum.
// The target stays in place between rounds, so from the second round on the rename replaces an
// existing file, and the destructor removes what is left. Failed system calls end in Fail, which
// reads errno and so has to follow the failed call directly.
[[noreturn]] void Fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Closes the descriptor however the step that uses it ends.
class Descriptor {
  public:
    // The mode 0644 counts only when the flags create the file. A throw here leaves the object
    // unconstructed, so the destructor never closes a negative descriptor.
    Descriptor(const std::filesystem::path& path, int flags)
        : fd_(::open(path.c_str(), flags, 0644)) {
        if (fd_ < 0) Fail("open " + path.string());
    }
    ~Descriptor() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    void Flush(const std::string& what) const {
        if (::fsync(fd_) != 0) Fail("fsync " + what);
    }
    int Fd() const { return fd_; }

  private:
    int fd_;
};

std::uint64_t Number(const std::string& option, const std::string& text, std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be digits: "10M" parses as 10 but stops before the M and is refused,
    // as are 0 and values above `high`.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > high) {
        throw std::invalid_argument(option + ": '" + text + "' is not a number in range");
    }
    return value;
}

}  // namespace

// Both names lie in the same folder, so the rename needs no copy and one flush of the folder
// covers it.
SaveFloor::SaveFloor(std::filesystem::path folder, std::string content)
    : folder_(std::move(folder)),
      partial_(folder_ / "save-floor.partial"),
      target_(folder_ / "save-floor.bin"),
      content_(std::move(content)) {}

SaveFloor::~SaveFloor() {
    // The error_code overloads keep the destructor from throwing; a file that was never created is
    // no error to them.
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
    std::filesystem::remove(target_, ignored);
}

void SaveFloor::WriteFlushed() const {
    const Descriptor file(partial_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
    std::size_t written = 0;
    // write may take fewer bytes than offered: if 4096 of 10000 are accepted, the next call offers
    // the remaining 5904 from offset 4096. Empty content skips the loop and still leaves a
    // flushed, empty file.
    while (written < content_.size()) {
        const ssize_t now =
            ::write(file.Fd(), content_.data() + written, content_.size() - written);
        // The signal came before any byte was written, so the same range is offered again.
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) Fail("write " + partial_.string());
        written += static_cast<std::size_t>(now);
    }
    // The content has to be on the disk before Replace renames the file; otherwise a crash could
    // leave the final name on incomplete data.
    file.Flush(partial_.string());
}

std::chrono::nanoseconds SaveFloor::Replace() const {
    const auto start = std::chrono::steady_clock::now();
    WriteFlushed();
    if (std::rename(partial_.c_str(), target_.c_str()) != 0) Fail("rename " + partial_.string());
    // The rename changes the folder, not the file, so it needs a flush of its own to survive a
    // crash. The temporary descriptor closes at the end of this statement, within the measured
    // time.
    Descriptor(folder_, O_RDONLY | O_DIRECTORY | O_CLOEXEC).Flush(folder_.string());
    return std::chrono::steady_clock::now() - start;
}

SaveFloorOptions SaveFloorOptions::Parse(const std::vector<std::string>& arguments) {
    SaveFloorOptions options;
    bool folderGiven = false;
    // Arguments are taken in pairs of name and value. With "--size 5 --label" the name at index 2
    // has no partner and is refused; a repeated option keeps its last value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        if (i + 1 == arguments.size()) throw std::invalid_argument(name + " needs a value");
        const std::string& value = arguments[i + 1];
        if (name == "--folder") {
            options.folder = value;
            folderGiven = true;
        } else if (name == "--size") {
            options.size = Number(name, value, 1ull << 30);
        } else if (name == "--rounds") {
            options.rounds = Number(name, value, 10000);
        } else if (name == "--label") {
            options.label = value;
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    if (!folderGiven) throw std::invalid_argument("--folder is required");
    return options;
}

const char* SaveFloorOptions::Usage() {
    return "usage: vntsavefloor --folder DIR [--size BYTES (10485760)] [--rounds R (15)] "
           "[--label TEXT]\n";
}

std::string MeasureSaveFloor(const SaveFloorOptions& options) {
    // The content a benchmark's save sends, so that a file system that compresses stores the
    // same work as for the server's copy.
    const SaveFloor floor(options.folder, UploadWorkload::Content(options.size));
    LatencyHistogram times;
    double seconds = 0;
    for (std::uint64_t round = 0; round < options.rounds; ++round) {
        const auto took = floor.Replace();
        times.Record(static_cast<std::uint64_t>(took.count()));
        // Only the time inside Replace is summed: 15 rounds of 20 ms give 0.3 seconds and 50
        // requests per second.
        seconds += std::chrono::duration<double>(took).count();
    }
    JsonLine line;
    line.Add("label", options.label)
        .Add("workload", "floor")
        .Add("folder", options.folder.string())
        .Add("requests", options.rounds)
        .Add("seconds", seconds)
        .Add("requests_per_s", options.rounds / seconds)
        .Add("bytes", options.rounds * options.size)
        .Add("latency_us", Percentiles(times));
    return line.Text();
}

}  // namespace vntload
