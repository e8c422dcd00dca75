// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key that scrambles the texts of the admin channel and of the workstation protocol.
#include <string>
#include <string_view>

namespace vnt {

// The shared key: the built-in value unless the process chose another with SetPipeKey. It is
// chosen once at program start, before other threads run, and only read afterwards.
std::string_view BuiltInPipeKey();
const std::string& PipeKey();
// Throws std::invalid_argument unless the key is 18 printable ASCII characters (33..126).
void SetPipeKey(std::string key);
// The key from a command-line value, else $VANTOR_PIPE_KEY, else the built-in one; validated.
void ChoosePipeKey(const char* commandLineValue);

}  // namespace vnt
