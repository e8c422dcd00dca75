#pragma once
// Installing and removing vntserver as the systemd service "vantor-server.service", which runs
// as the system user vantor. The unit folder ($VANTOR_SYSTEMD_DIR, default /etc/systemd/system),
// the systemctl program ($VANTOR_SYSTEMCTL) and the systemd-sysusers program
// ($VANTOR_SYSUSERS) can be replaced, so tests use stubs.
#include <filesystem>
#include <string>
#include <vector>

namespace vnt {

struct SystemdTarget {
    std::filesystem::path unitFolder;
    std::string systemctl;
    std::string sysusers;
    static SystemdTarget FromEnvironment();
};

std::string ServiceUnitText(const std::filesystem::path& program);
// The lines that systemd-sysusers reads to create the user and group vantor.
std::vector<std::string> ServiceUserLines();
// True for a program the unit's ProtectHome= hides from the service (under /home, /root or
// /run/user): the service could not start it.
bool HiddenFromService(const std::filesystem::path& program);

// Both return 0 on success; on failure they print why to standard error and return 1.
// Unless silent, the outcome is printed to standard output. Uninstalling keeps the user vantor
// and the data, as removing a Debian package does.
int InstallService(const SystemdTarget& target, const std::filesystem::path& program, bool silent);
int UninstallService(const SystemdTarget& target, bool silent);

}  // namespace vnt
