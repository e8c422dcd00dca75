// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vntload {

// The least a durable replacement of a file costs on a disk: the content written to a new file
// in the folder, flushed, renamed over the previous version and the folder flushed. A server's
// save of the same size in the same folder is judged against it. Removes its files when done.
class SaveFloor {
  public:
    SaveFloor(std::filesystem::path folder, std::string content);
    ~SaveFloor();
    SaveFloor(const SaveFloor&) = delete;
    SaveFloor& operator=(const SaveFloor&) = delete;

    // One replacement, timed from the new file's creation to the folder's flush. Throws
    // std::system_error when a step fails.
    std::chrono::nanoseconds Replace() const;
    const std::filesystem::path& Target() const { return target_; }

  private:
    void WriteFlushed() const;

    std::filesystem::path folder_;
    std::filesystem::path partial_;
    std::filesystem::path target_;
    std::string content_;
};

// What vntsavefloor is told on its command line.
struct SaveFloorOptions {
    std::filesystem::path folder;
    std::uint64_t size = 10 * 1024 * 1024;
    std::uint64_t rounds = 15;
    std::string label = "save-floor";

    // Throws std::invalid_argument for an unknown option, a missing folder or a bad number.
    static SaveFloorOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

// Replaces a file of the given size `rounds` times and returns the JSON line of the times (in
// the shape of vntload's: requests, seconds, requests_per_s, bytes, latency_us).
std::string MeasureSaveFloor(const SaveFloorOptions& options);

}  // namespace vntload
