// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Installing and removing vntserver as the systemd service "vantor-server.service", which runs
// as the system user vantor. The unit is written with mode 0644 whatever it replaces (a unit
// masked by a package's removal is a link to /dev/null). A unit that a package installed is never
// touched: the package's own unit folders hold it, or dpkg owns the file. The unit folder
// ($VANTOR_SYSTEMD_DIR, default /etc/systemd/system), the packages' unit folders
// ($VANTOR_SYSTEMD_PACKAGE_DIRS, separated by ":", default /lib/systemd/system and
// /usr/lib/systemd/system), and the programs systemctl ($VANTOR_SYSTEMCTL), systemd-sysusers
// ($VANTOR_SYSUSERS) and dpkg-query ($VANTOR_DPKG_QUERY) can be replaced, so tests use stubs.
#include <filesystem>
#include <string>
#include <vector>

namespace vnt {

struct SystemdTarget {
    std::filesystem::path unitFolder;
    std::vector<std::filesystem::path> packageUnitFolders;
    std::string systemctl;
    std::string sysusers;
    std::string dpkgQuery;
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
