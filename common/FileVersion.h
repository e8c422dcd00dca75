// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version a program file carries in its "Vantor" ELF note.
#include <filesystem>
#include <string>

namespace vnt {

// "major.minor.release" of the file, "0.0.0" when it has no version note or cannot be read.
std::string FileVersionText(const std::filesystem::path& file);
// The running program's file (/proc/self/exe).
std::filesystem::path RunningProgramFile();

}  // namespace vnt
