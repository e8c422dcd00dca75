#pragma once
// Installing and removing vntserver as the systemd service "vantor-server.service".
// The unit folder ($VANTOR_SYSTEMD_DIR, default /etc/systemd/system) and the systemctl program
// ($VANTOR_SYSTEMCTL, default systemctl) can be replaced, so tests use a stub.
#include <filesystem>
#include <string>

namespace vnt {

struct SystemdTarget {
    std::filesystem::path unitFolder;
    std::string systemctl;
    static SystemdTarget FromEnvironment();
};

std::string ServiceUnitText(const std::filesystem::path& program);

// Both return 0 on success; on failure they print why to standard error and return 1.
// Unless silent, the outcome is printed to standard output.
int InstallService(const SystemdTarget& target, const std::filesystem::path& program, bool silent);
int UninstallService(const SystemdTarget& target, bool silent);

}  // namespace vnt
