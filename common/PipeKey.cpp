// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/PipeKey.h"

#include <cstdlib>
#include <stdexcept>

namespace vnt {

namespace {

constexpr std::string_view kBuiltInPipeKey = "q7#Vx!m2Rz$9kT@p4W";
constexpr size_t kPipeKeyLength = 18;

// The key is built on first use, so it exists even when another static initializer asks for it.
// PipeKey and SetPipeKey work on this one string.
std::string& PipeKeyStorage() {
    static std::string key(kBuiltInPipeKey);
    return key;
}

}  // namespace

std::string_view BuiltInPipeKey() {
    return kBuiltInPipeKey;
}

const std::string& PipeKey() {
    return PipeKeyStorage();
}

void SetPipeKey(std::string key) {
    bool printable = true;
    // Where char is signed, bytes above 127 are negative and fail the lower bound; where it is
    // unsigned they fail the upper one.
    for (const char c : key) printable = printable && c >= 33 && c <= 126;
    if (key.size() != kPipeKeyLength || !printable) {
        throw std::invalid_argument(
            "the pipe key must be exactly 18 printable ASCII characters (codes 33 to 126)");
    }
    PipeKeyStorage() = std::move(key);
}

void ChoosePipeKey(const char* commandLineValue) {
    if (commandLineValue != nullptr) {
        // An empty environment variable counts as unset, but an empty command-line value is passed
        // on and refused by SetPipeKey.
        SetPipeKey(commandLineValue);
    } else if (const char* env = std::getenv("VANTOR_PIPE_KEY"); env != nullptr && *env != '\0') {
        SetPipeKey(env);
    } else {
        SetPipeKey(std::string(kBuiltInPipeKey));
    }
}

}  // namespace vnt
