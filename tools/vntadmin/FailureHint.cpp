// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/FailureHint.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt {
namespace {

// The group the server lets in when it is not told otherwise.
constexpr const char* kDefaultAdminGroup = "vantor";

std::string GroupOf(const std::optional<std::filesystem::path>& socket) {
    struct stat info {};
    if (socket && ::stat(socket->c_str(), &info) == 0)
        if (const group* entry = ::getgrgid(info.st_gid)) return entry->gr_name;
    return kDefaultAdminGroup;
}

std::string ThisUser() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    return "$USER";
}

}  // namespace

std::string FailureHint(AdminFailure failure, const std::optional<std::filesystem::path>& socket) {
    switch (failure) {
        case AdminFailure::NotAllowed:
            if (!socket) return "";  // the user on the other host is not known here
            return "sudo usermod -aG " + GroupOf(socket) + " " + ThisUser();
        case AdminFailure::NoServer:
            return "sudo systemctl start vantor-server";
        default:
            return "";
    }
}

}  // namespace vnt
