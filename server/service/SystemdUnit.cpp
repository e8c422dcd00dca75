#include "server/service/SystemdUnit.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/AtomicFile.h"
#include "server/service/ServiceFileTexts.h"

extern char** environ;

namespace vnt {
namespace {

constexpr const char* kUnitName = "vantor-server.service";

// Runs the program with its arguments (no shell) and waits; true when it exits with 0.
bool RunAndWait(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// systemd-sysusers creates the user and group vantor unless they exist.
bool CreateServiceUser(const SystemdTarget& target) {
    std::vector<std::string> command = {target.sysusers, "--inline"};
    for (const auto& line : ServiceUserLines()) command.push_back(line);
    return RunAndWait(command);
}

std::string EnvironmentOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vntserver: %s\n", message.c_str());
    return 1;
}

}  // namespace

SystemdTarget SystemdTarget::FromEnvironment() {
    return {EnvironmentOr("VANTOR_SYSTEMD_DIR", "/etc/systemd/system"),
            EnvironmentOr("VANTOR_SYSTEMCTL", "systemctl"),
            EnvironmentOr("VANTOR_SYSUSERS", "systemd-sysusers")};
}

std::string ServiceUnitText(const std::filesystem::path& program) {
    std::string text = kServiceUnitTemplate;
    const std::string placeholder = "@VNTSERVER_PROGRAM@";
    text.replace(text.find(placeholder), placeholder.size(), program.string());
    return text;
}

std::vector<std::string> ServiceUserLines() {
    std::vector<std::string> lines;
    std::istringstream definition(kServiceUserDefinition);
    for (std::string line; std::getline(definition, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

bool HiddenFromService(const std::filesystem::path& program) {
    for (const char* hidden : {"/home", "/root", "/run/user"}) {
        const auto inside = program.lexically_normal().lexically_relative(hidden);
        if (!inside.empty() && *inside.begin() != "..") return true;
    }
    return false;
}

int InstallService(const SystemdTarget& target, const std::filesystem::path& program, bool silent) {
    if (HiddenFromService(program)) {
        return Fail("the service cannot reach " + program.string() +
                    ": /home, /root and /run/user are hidden from it. Install the program "
                    "first (cmake --install BUILD --prefix /usr/local), then run "
                    "/usr/local/sbin/vntserver -install");
    }
    if (!CreateServiceUser(target)) {
        return Fail(target.sysusers +
                    " could not create the system user vantor. Create it yourself with: "
                    "useradd --system --user-group --home-dir /var/lib/vantor "
                    "--shell /usr/sbin/nologin vantor");
    }
    const auto unit = target.unitFolder / kUnitName;
    try {
        WriteFileAtomically(unit, ServiceUnitText(program));
    } catch (const std::exception& e) {
        return Fail("cannot write " + unit.string() + ": " + e.what());
    }
    if (!RunAndWait({target.systemctl, "daemon-reload"})) {
        return Fail(target.systemctl + " daemon-reload failed");
    }
    if (!RunAndWait({target.systemctl, "enable", kUnitName})) {
        return Fail(target.systemctl + " enable " + kUnitName + " failed");
    }
    if (!silent) std::printf("Vantor Server installed as %s\n", unit.c_str());
    return 0;
}

int UninstallService(const SystemdTarget& target, bool silent) {
    const auto unit = target.unitFolder / kUnitName;
    if (std::filesystem::exists(unit)) {
        RunAndWait({target.systemctl, "disable", kUnitName});
    }
    std::error_code error;
    std::filesystem::remove(unit, error);
    if (error) return Fail("cannot remove " + unit.string() + ": " + error.message());
    if (!RunAndWait({target.systemctl, "daemon-reload"})) {
        return Fail(target.systemctl + " daemon-reload failed");
    }
    if (!silent) std::printf("Vantor Server uninstalled\n");
    return 0;
}

}  // namespace vnt
