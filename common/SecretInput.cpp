// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SecretInput.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace vnt {

// Takes one line of text from a stream, a named file or the terminal. Both other readers finish in
// FirstLine, so a CR before the line end is dropped everywhere, and an empty or ended input gives
// an empty string rather than an error.
std::string FirstLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

std::string FirstLineOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return FirstLine(in);
}

bool StdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::string ReadHiddenLine(std::string_view prompt) {
    std::cerr << prompt << std::flush;
    termios saved{};
    const bool restore = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        // Only echo is cleared, so line editing such as backspace still works; `saved` stays
        // untouched for the restore.
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const std::string line = FirstLine(std::cin);
    if (restore) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the cursor is still behind the prompt.
    std::cerr << '\n';
    return line;
}

}  // namespace vnt
