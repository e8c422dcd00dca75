// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scrambling of a text with a key, shared by every party of the system. Results must be
// bit-identical across all peers, so the algorithm follows the protocol exactly, filler and
// trailer included. Texts are UTF-8; bytes go through CodePage::Active().
#include <stdexcept>
#include <string>
#include <string_view>

namespace vnt {

// Raised by UnscrambleText for data that is not a scrambled text.
class ScrambleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string ScrambleText(std::string_view text, std::string_view key);
std::string UnscrambleText(std::string_view data, std::string_view key);

}  // namespace vnt
