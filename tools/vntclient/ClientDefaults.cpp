#include "ClientDefaults.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vnt::client {

namespace {

std::string LoginName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) {
        return entry->pw_name;
    }
    return "user";
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    return name;
}

}  // namespace

ClientSettings SettingsFrom(const ClientCommandLine& line) {
    ClientSettings settings;
    settings.host = line.host;
    settings.port = line.port;
    settings.password = line.password.value_or("");
    settings.identity.version = line.clientVersion.value_or(std::string(kDefaultClientVersion));
    settings.identity.user = line.user.value_or(LoginName());
    settings.identity.workgroup = line.workgroup.value_or("WORKGROUP");
    settings.identity.computer = line.computer.value_or(HostName());
    return settings;
}

}  // namespace vnt::client
