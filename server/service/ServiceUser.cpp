// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServiceUser.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "server/service/ServiceFolders.h"

namespace vnt {
namespace {

// Decides whether a process started as root must become another user, then makes that change.
// HandOverToServiceUser takes the account from ChooseServiceUser, gathers its groups, has the
// folders prepared while root's rights are still there, and calls SwitchTo last. A failed system
// call in the switch becomes a StartRefused with the text of errno, so SwitchFailed must follow
// that call with nothing in between that could change errno.
[[noreturn]] void SwitchFailed(const std::string& step) {
    throw StartRefused("cannot give up root (" + step + "): " + std::strerror(errno));
}

// Leaves the thread (the only one yet) the right to bind ports below 1024 and nothing else.
void KeepOnlyLowPortBinding() {
    // Pid 0 means the calling thread. Version 3 takes two blocks of 32 bits each:
    // CAP_NET_BIND_SERVICE is number 10, so its bit lies in the first block, and the zeroed second
    // block drops capabilities 32 and up.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    data[0].effective = data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    if (::syscall(SYS_capset, &header, data) != 0) SwitchFailed("capset");
}

void SwitchTo(const UserAccount& user, const std::vector<gid_t>& groups) {
    // Without this flag, setuid from root would clear the permitted set, and capset could not
    // raise the port right out of it afterwards.
    if (::prctl(PR_SET_KEEPCAPS, 1) != 0) SwitchFailed("keep capabilities");
    // Groups, group and user go in this order because setuid clears the effective capabilities
    // that setgroups and setgid need.
    if (::setgroups(groups.size(), groups.data()) != 0) SwitchFailed("setgroups");
    if (::setgid(user.primaryGroup) != 0) SwitchFailed("setgid");
    if (::setuid(user.uid) != 0) SwitchFailed("setuid");
    if (::prctl(PR_SET_KEEPCAPS, 0) != 0) SwitchFailed("drop capabilities");
    KeepOnlyLowPortBinding();
    // A way back would mean the switch did not hold.
    if (::setuid(0) == 0 || ::geteuid() == 0) {
        // A setuid(0) that succeeded leaves no useful errno, so the reason is set by hand.
        errno = EPERM;
        SwitchFailed("root could be regained");
    }
}

}  // namespace

std::optional<UserAccount> ChooseServiceUser(uid_t euid,
                                             const std::optional<std::string>& requested,
                                             const UserDirectory& users) {
    if (euid != 0) {
        if (!requested) return std::nullopt;
        // Naming the user the server already runs as is accepted: with euid 1000, a --user whose
        // account has uid 1000 needs no switch.
        std::optional<UserAccount> named = users.AccountNamed(*requested);
        if (named && named->uid == euid) return std::nullopt;
        throw StartRefused("--user " + *requested +
                           " needs a server started as root; this one "
                           "runs as " +
                           DescribeUser(users, euid));
    }
    const std::string name = requested.value_or(kDefaultServiceUser);
    std::optional<UserAccount> account = users.AccountNamed(name);
    if (!account && requested) throw StartRefused("there is no user " + name + " (--user)");
    if (!account)
        throw StartRefused(
            "started as root, vntserver serves as the user vantor, and there is no such user. "
            "Create it (vntserver -install does, or: useradd --system --user-group --home-dir "
            "/var/lib/vantor --shell /usr/sbin/nologin vantor), name another with --user NAME, "
            "or serve as root with --user root");
    // The uid decides, not the name, so another account with uid 0 also counts as staying root.
    if (account->uid == 0) return std::nullopt;
    return account;
}

void HandOverToServiceUser(const std::optional<std::string>& requested, const ServerPaths& paths,
                           const std::filesystem::path& adminSocket, const std::string& adminGroup,
                           const UserDirectory& users) {
    std::optional<UserAccount> user = ChooseServiceUser(::geteuid(), requested, users);
    if (!user) return;
    std::vector<gid_t> groups = users.GroupsOf(*user);
    // The admin group too, so that the service can give its socket to that group.
    const std::optional<gid_t> admins = users.GroupId(adminGroup);
    if (admins && std::find(groups.begin(), groups.end(), *admins) == groups.end())
        groups.push_back(*admins);
    std::vector<ServiceFolder> folders = {
        {"the data folder", paths.dataDir, std::nullopt, true},
        {"the phrase file's folder", paths.DefaultPhraseFolder(), std::nullopt, false},
    };
    // A bare file name has no parent path, hence no folder to prepare.
    if (adminSocket.has_parent_path())
        folders.push_back({"the admin socket's folder", adminSocket.parent_path(), admins, true});
    PrepareServiceFolders(folders, *user, groups, users);
    SwitchTo(*user, groups);
}

}  // namespace vnt
