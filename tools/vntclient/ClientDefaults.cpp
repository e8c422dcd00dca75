// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntclient/ClientDefaults.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "common/SecretInput.h"

namespace vnt::client {

namespace {

// Completes the parsed command line with values from the environment and the system, giving the
// settings that the commands run with. A value given as an option comes first, and fixed fallbacks
// stand in when the system has no name to offer. A password file is read here, and its failure
// becomes a UsageError like any other bad option.
std::string LoginName() {
    // An empty USER counts as unset.
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) {
        return entry->pw_name;
    }
    return "user";
}

std::string HostName() {
    // The array starts zeroed and its last byte is never offered, so the name stays terminated
    // even if gethostname cuts it short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    return name;
}

// --password-file, else --password, else $VANTOR_PASSWORD; empty when none gives one.
std::string GivenPassword(const ClientCommandLine& line) {
    if (line.passwordFile) {
        try {
            return FirstLineOfFile(*line.passwordFile);
        } catch (const std::exception& e) {
            throw UsageError(std::string("--password-file: ") + e.what());
        }
    }
    if (line.password) return *line.password;
    if (const char* password = std::getenv("VANTOR_PASSWORD")) return password;
    return {};
}

}  // namespace

ClientSettings SettingsFrom(const ClientCommandLine& line) {
    ClientSettings settings;
    settings.host = line.host;
    settings.port = line.port;
    settings.password = GivenPassword(line);
    // Without a terminal askPassword stays empty, so a script is refused instead of waiting for
    // input.
    if (StdinIsTerminal()) settings.askPassword = [] { return ReadHiddenLine("Password: "); };
    settings.identity.version = line.clientVersion.value_or(std::string(kDefaultClientVersion));
    settings.identity.user = line.user.value_or(LoginName());
    settings.identity.workgroup = line.workgroup.value_or("WORKGROUP");
    settings.identity.computer = line.computer.value_or(HostName());
    return settings;
}

}  // namespace vnt::client
