#include "server/service/SystemdUnit.h"

#include <spawn.h>
#include <sys/wait.h>
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/AtomicFile.h"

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

int Fail(const std::string& message) {
    std::fprintf(stderr, "vntserver: %s\n", message.c_str());
    return 1;
}

}  // namespace

SystemdTarget SystemdTarget::FromEnvironment() {
    const char* folder = std::getenv("VANTOR_SYSTEMD_DIR");
    const char* program = std::getenv("VANTOR_SYSTEMCTL");
    return {folder && *folder ? folder : "/etc/systemd/system",
            program && *program ? program : "systemctl"};
}

std::string ServiceUnitText(const std::filesystem::path& program) {
    return "[Unit]\n"
           "Description=Vantor Server\n"
           "Wants=network-online.target\n"
           "After=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" +
           program.string() +
           "\n"
           "ExecReload=/bin/kill -HUP $MAINPID\n"
           "Restart=on-failure\n"
           // A config.ini that cannot be read stays unreadable until an administrator acts.
           "RestartPreventExitStatus=" +
           std::to_string(EX_CONFIG) +
           "\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

int InstallService(const SystemdTarget& target, const std::filesystem::path& program, bool silent) {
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
