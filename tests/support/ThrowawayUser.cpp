// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ThrowawayUser.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/RunProgram.h"

namespace vnt::test {
namespace {

// useradd and userdel exit with these while another process holds the account files' lock,
// as tests running side by side may.
bool AccountFilesBusy(int exitCode) {
    return exitCode == 1 || exitCode == 10;
}

// Any exit code other than the busy ones ends the loop at once; a lock that never clears costs
// about 5 s of sleeping (50 × 100 ms), and the last busy result is returned.
ProgramResult RunWhileBusy(const std::vector<std::string>& command) {
    ProgramResult result;
    for (int attempt = 0; attempt < 50; ++attempt) {
        result = RunProgram(command);
        if (!AccountFilesBusy(result.exitCode)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return result;
}

}  // namespace

// The process ID in the name keeps test processes running side by side apart; within one process
// each live object needs its own role.
ThrowawayUser::ThrowawayUser(const std::string& role)
    : name_("vnt" + role + std::to_string(::getpid())) {
    const ProgramResult made =
        RunWhileBusy({"useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                      "/nonexistent", "--shell", "/usr/sbin/nologin", name_});
    const passwd* account = ::getpwnam(name_.c_str());
    if (made.exitCode != 0 || !account)
        throw std::runtime_error("useradd " + name_ + " failed: " + made.err);
    // getpwnam's record lives in static storage that a later lookup may overwrite, so the numbers
    // are copied out.
    uid_ = account->pw_uid;
    gid_ = account->pw_gid;
}

ThrowawayUser::~ThrowawayUser() {
    RunWhileBusy({"userdel", name_});
}

std::vector<std::string> ThrowawayUser::RunAs(std::vector<std::string> command) const {
    // The "--" ends setpriv's own options, so {"id", "-u"} keeps its -u.
    command.insert(command.begin(), {"setpriv", "--reuid=" + std::to_string(uid_),
                                     "--regid=" + std::to_string(gid_), "--init-groups", "--"});
    return command;
}

long UidOfProcess(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // stol skips the tab and stops after the first number, the real UID: "Uid:\t998\t0" gives
        // 998.
        if (line.starts_with("Uid:")) return std::stol(line.substr(4));
    }
    // Also reached when the process is gone, since the unopened stream yields no lines.
    return -1;
}

}  // namespace vnt::test
