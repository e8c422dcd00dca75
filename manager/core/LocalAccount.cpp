// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/LocalAccount.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vnt::manager {
namespace {

// The admin group a server has unless its settings name another.
const QString kDefaultAdminGroup = QStringLiteral("vantor");

QString UserName() {
    // The effective user is the one the system checks when the socket is opened. The name is
    // copied at once, as getpwuid may reuse its storage; an id without an entry is shown as a
    // number.
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

QString GroupOf(const std::filesystem::path& file) {
    struct stat status {};
    // stat follows symbolic links, so a linked socket gives the group of its target.
    if (::stat(file.c_str(), &status) != 0) return kDefaultAdminGroup;
    if (const group* entry = ::getgrgid(status.st_gid))
        return QString::fromLocal8Bit(entry->gr_name);
    // A group id without a name also ends in the default.
    return kDefaultAdminGroup;
}

}  // namespace

LocalAccount LocalAccountFor(const std::filesystem::path& adminSocket) {
    return {UserName(), GroupOf(adminSocket)};
}

}  // namespace vnt::manager
