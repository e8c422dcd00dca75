// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/SystemdUnit.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "common/AtomicFile.h"
#include "server/service/ServiceFileTexts.h"

// Installs and removes the systemd unit by writing one file and running systemctl,
// systemd-sysusers and dpkg-query as child processes. Both operations first ask PackagedUnit and
// stop if a package owns the unit. Installing then goes from checks to changes: program location,
// service user, unit file, reload, enable. A step that fails ends the operation through Fail, and
// the steps before it are not undone.
extern char** environ;

namespace vnt {
namespace {

constexpr const char* kUnitName = "vantor-server.service";
// Whatever the file it replaces allowed: a unit others may write runs their commands as root.
constexpr mode_t kUnitMode = 0644;

enum class Output { Shown, Hidden };

// Runs the program with its arguments (no shell) and waits; true when it exits with 0.
bool RunAndWait(const std::vector<std::string>& command, Output output = Output::Shown) {
    // The pointers borrow the strings of command, which must outlive the spawn. The cast only
    // suits the signature of posix_spawnp, and the closing null marks the end of the arguments.
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::Hidden) {
        // The order matters: descriptor 1 is opened on /dev/null first, then 2 becomes a copy of
        // it. The other way round, error output would still go to the old standard output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t child = 0;
    // posix_spawnp returns the error number itself rather than setting errno, and looks a name
    // without a slash up in PATH.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return false;
    // A child ended by a signal counts as a failure too, since it has no exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// lstat looks at the link itself, so a unit that is a dangling link, or a link to /dev/null,
// exists here.
bool Exists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Where a package installed the unit (its unit folder, or the file dpkg owns); nothing when no
// package did. Without dpkg-query, only the folders tell.
std::optional<std::string> PackagedUnit(const SystemdTarget& target) {
    for (const auto& folder : target.packageUnitFolders) {
        if (Exists(folder / kUnitName)) return (folder / kUnitName).string();
    }
    const auto unit = target.unitFolder / kUnitName;
    // dpkg is asked only about a file that is there. If dpkg-query cannot be run, RunAndWait gives
    // false and the unit counts as not packaged.
    if (Exists(unit) && RunAndWait({target.dpkgQuery, "--search", unit.string()}, Output::Hidden))
        return unit.string() + ", which dpkg says a package owns";
    return std::nullopt;
}

// Empty parts are dropped: "/a::/b:" gives /a and /b.
std::vector<std::filesystem::path> SplitFolders(const std::string& list) {
    std::vector<std::filesystem::path> folders;
    std::istringstream parts(list);
    for (std::string folder; std::getline(parts, folder, ':');) {
        if (!folder.empty()) folders.emplace_back(folder);
    }
    return folders;
}

// systemd-sysusers creates the user and group vantor unless they exist.
bool CreateServiceUser(const SystemdTarget& target) {
    std::vector<std::string> command = {target.sysusers, "--inline"};
    for (const auto& line : ServiceUserLines()) command.push_back(line);
    return RunAndWait(command);
}

// A variable that is set but empty counts as unset, so the result is the fallback.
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
            SplitFolders(EnvironmentOr("VANTOR_SYSTEMD_PACKAGE_DIRS",
                                       "/lib/systemd/system:/usr/lib/systemd/system")),
            EnvironmentOr("VANTOR_SYSTEMCTL", "systemctl"),
            EnvironmentOr("VANTOR_SYSUSERS", "systemd-sysusers"),
            EnvironmentOr("VANTOR_DPKG_QUERY", "dpkg-query")};
}

std::string ServiceUnitText(const std::filesystem::path& program) {
    std::string text = kServiceUnitTemplate;
    const std::string placeholder = "@VNTSERVER_PROGRAM@";
    // Replaces the first placeholder only. The template must contain it, because replace throws
    // std::out_of_range when find gives npos.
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

// Compares path parts, not text: /home/x/vntserver relative to /home is x/vntserver, so it is
// hidden, while /homes/vntserver gives ../homes/vntserver and is not. Normalizing first resolves
// /usr/../home. Links are not followed, and a relative program path gives an empty result, which
// counts as not hidden.
bool HiddenFromService(const std::filesystem::path& program) {
    for (const char* hidden : {"/home", "/root", "/run/user"}) {
        const auto inside = program.lexically_normal().lexically_relative(hidden);
        if (!inside.empty() && *inside.begin() != "..") return true;
    }
    return false;
}

int InstallService(const SystemdTarget& target, const std::filesystem::path& program, bool silent) {
    if (auto packaged = PackagedUnit(target)) {
        return Fail(std::string(kUnitName) + " was installed by a package (" + *packaged +
                    "); -install leaves it alone. Start it with: systemctl enable --now " +
                    kUnitName);
    }
    if (HiddenFromService(program)) {
        return Fail("the service cannot reach " + program.string() +
                    ": /home, /root and /run/user are hidden from it. Install the program "
                    "first (cmake --install BUILD --prefix /usr/local), then run "
                    "/usr/local/sbin/vntserver -install");
    }
    // The user comes before the unit, which runs as that user. Up to here nothing on the system
    // has been changed.
    if (!CreateServiceUser(target)) {
        return Fail(target.sysusers +
                    " could not create the system user vantor. Create it yourself with: "
                    "useradd --system --user-group --home-dir /var/lib/vantor "
                    "--shell /usr/sbin/nologin vantor");
    }
    const auto unit = target.unitFolder / kUnitName;
    try {
        WriteFileAtomically(unit, ServiceUnitText(program), FileSync::ToDisk, kUnitMode);
    } catch (const std::exception& e) {
        return Fail("cannot write " + unit.string() + ": " + e.what());
    }
    // systemd must read the new unit text before the unit is enabled. Enabling sets it up for
    // later boots and does not start it now.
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
    if (auto packaged = PackagedUnit(target)) {
        return Fail(std::string(kUnitName) + " was installed by a package (" + *packaged +
                    "); -uninstall leaves it alone. Stop it with: systemctl disable --now " +
                    kUnitName + ", or remove the package");
    }
    const auto unit = target.unitFolder / kUnitName;
    struct stat status {};
    const bool present = ::lstat(unit.c_str(), &status) == 0;
    // lstat again, so that a masked unit is seen as the link it is and the mask is not removed.
    if (present && !S_ISREG(status.st_mode)) {
        return Fail(unit.string() +
                    " is not a unit -install wrote (a masked unit is a link to /dev/null); "
                    "left as it is. See: systemctl status " +
                    kUnitName);
    }
    if (present) {
        // Runs while the unit file still exists, because systemctl takes the links to remove from
        // its install section. The result is ignored: a failure here does not keep the file from
        // being removed.
        RunAndWait({target.systemctl, "disable", kUnitName});
    }
    std::error_code error;
    // Removing a path that does not exist is no error, so uninstalling twice succeeds.
    std::filesystem::remove(unit, error);
    if (error) return Fail("cannot remove " + unit.string() + ": " + error.message());
    if (!RunAndWait({target.systemctl, "daemon-reload"})) {
        return Fail(target.systemctl + " daemon-reload failed");
    }
    if (!silent) std::printf("Vantor Server uninstalled\n");
    return 0;
}

}  // namespace vnt
