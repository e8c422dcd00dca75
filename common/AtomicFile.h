// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replaces a file as a whole with bytes in memory (a TempFileBeside of kind "tmp"), and reads a
// whole file.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/TempFileBeside.h"

namespace vnt {

// The new file gets `mode` whatever the umask says, or without it the permissions of the
// regular file it replaces (what the umask allows when the target is missing or a link). Throws
// std::system_error (with the OS reason) when the file cannot be written; the previous file is then
// untouched and no temporary file is left behind.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         FileSync sync = FileSync::ToDisk, std::optional<mode_t> mode = {});

// Whole file as bytes; throws std::system_error when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace vnt
