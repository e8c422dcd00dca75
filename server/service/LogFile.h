// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// log.txt on disk. The log appends the lines it gathers and replaces the file as a whole only
// now and then (the first write of a run, after a failure, and when the file has outgrown its
// limit), so that a busy server writes each line about once instead of the whole log many
// times a second. The file is made of whole lines: an append is one write of whole lines and
// is undone when it fails halfway (a full disk); a replacement is written to a temporary file
// beside it and renamed over it. log.txt is 0640 whatever the umask.
// Used by the log's writer thread only. Failures are reported as false, never thrown.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vnt {

class LogFile {
  public:
    // `path` is asked before each operation; it may create the file's folder.
    explicit LogFile(std::function<std::filesystem::path()> path) : path_(std::move(path)) {}

    // Characters (the log's unit of size) the file holds since this object last replaced it.
    uint64_t Chars() const { return chars_; }

    // Makes `content` (whole lines, `chars` characters) the whole file.
    bool Replace(std::string_view content, uint64_t chars);
    // Appends whole lines. False, with the file as it was, when the file is not the one this
    // object wrote last (removed, replaced or changed by someone else) or cannot be written.
    bool Append(std::string_view lines, uint64_t chars);
    void Remove();
    // Removes the temporary files of replacements that a killed process left behind; returns
    // their paths. Those of a replacement still being written elsewhere stay.
    std::vector<std::filesystem::path> RemoveLeftovers() const;

  private:
    // Enough to tell the file from one put in its place, even under a reused inode number.
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t bytes;
        timespec modified;
        static Identity Of(const struct stat& info);
        bool operator==(const Identity& other) const;
    };

    std::function<std::filesystem::path()> path_;
    std::optional<Identity> written_;  // the file as this object last left it
    uint64_t chars_ = 0;
};

}  // namespace vnt
