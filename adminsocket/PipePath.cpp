// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminsocket/PipePath.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vnt {
namespace {

// Picks the socket path from the first source that has one, treating an empty option or variable
// as absent. Server and manager share the order and part only at the last step, where the manager
// looks at the file system.
constexpr const char* kPipeName = "VantorPipe";

const char* NonEmpty(const char* value) {
    return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path SystemPipePath() {
    return std::filesystem::path("/run/vantor") / kPipeName;
}

std::filesystem::path DefaultPipePath() {
    if (geteuid() == 0) return SystemPipePath();
    if (const char* runtime = NonEmpty(std::getenv("XDG_RUNTIME_DIR")))
        return std::filesystem::path(runtime) / "vantor" / kPipeName;
    // For uid 1000 this is /tmp/vantor-1000/VantorPipe.
    return std::filesystem::path("/tmp") / ("vantor-" + std::to_string(geteuid())) / kPipeName;
}

std::filesystem::path ServerPipePath(const char* option) {
    if (NonEmpty(option)) return option;
    if (const char* env = NonEmpty(std::getenv("VANTOR_PIPE"))) return env;
    return DefaultPipePath();
}

std::filesystem::path ManagerPipePath(const char* option) {
    if (NonEmpty(option)) return option;
    if (const char* env = NonEmpty(std::getenv("VANTOR_PIPE"))) return env;
    std::filesystem::path own = DefaultPipePath();
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as no socket
    // and leads to the system path.
    if (std::filesystem::is_socket(own, error)) return own;
    return SystemPipePath();
}

}  // namespace vnt
