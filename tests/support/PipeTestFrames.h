// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames built byte for byte the way the admin channel defines them, for tests: the message
// scrambled with the pipe key, Base64 with its line breaks removed, in double quotes, then LF.
#include <string>
#include <string_view>

#include "common/Base64.h"
#include "common/Base64Text.h"
#include "common/PipeFrame.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"

namespace vnt::test {

inline std::string WithoutLineBreaks(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    return text;
}

inline std::string HandBuiltFrame(std::string_view message) {
    return "\"" + WithoutLineBreaks(Base64EncodeText(ScrambleText(message, PipeKey()))) + "\"\n";
}

// A frame whose scrambled text ends in a trailer that does not describe it.
inline std::string FrameWithDamagedTrailer(std::string_view message) {
    std::string scrambled = ScrambleText(message, PipeKey());
    scrambled.back() = 'z';  // the digit count: far more digits than the text holds
    return "\"" + WithoutLineBreaks(Base64EncodeText(scrambled)) + "\"\n";
}

// The manager-to-server socket message of one frame.
inline std::string ManagerMessage(std::string_view frameText) {
    return ToPipeUtf16(frameText);
}

}  // namespace vnt::test
