#pragma once
// Replaces a file as a whole: the bytes go to a temporary file beside it, are flushed to disk
// and renamed over the target, so a crash or a full disk never leaves half a file.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace vnt {

// Whether the new content is forced to disk before the rename. Settings and client lists are;
// a file rewritten many times a second whose loss in a power cut costs little (the log) is not.
enum class FileSync { ToDisk, Lazy };

// The new file gets `mode` whatever the umask says, or without it the permissions of the
// regular file it replaces (what the umask allows when the target is missing or a link). Throws
// std::system_error (with the OS reason) when the file cannot be written; the previous file is then
// untouched and no temporary file is left behind.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileSync sync = FileSync::ToDisk, std::optional<mode_t> mode = {});

// Whole file as bytes; throws std::system_error when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace vnt
