// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a password or key without putting it on a command line, where every user of the
// computer can see it: from a file, from standard input, or typed at a terminal without echo.
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace vnt {

// The first line, without its line end (LF or CR LF).
std::string FirstLine(std::istream& in);
// The first line of the file; throws std::runtime_error when it cannot be read.
std::string FirstLineOfFile(const std::filesystem::path& file);

bool StdinIsTerminal();
// Shows the prompt on the terminal, reads one line with echo off and ends the line.
std::string ReadHiddenLine(std::string_view prompt);

}  // namespace vnt
