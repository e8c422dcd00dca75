// SPDX-License-Identifier: GPL-3.0-or-later
// Whom a server started as root serves as, and whether that user may write to a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "server/service/ServiceFolders.h"
#include "server/service/ServiceUser.h"

namespace vnt {
namespace {

// Accounts: root 0, vantor 990 (unless left out), anna 1000.
class FakeDirectory final : public UserDirectory {
  public:
    // Fills the map by name, giving each account a primary group with the same number as its uid.
    // Without vantor, the directory stands for a host where the default service user was never
    // created.
    explicit FakeDirectory(bool withVantor) {
        accounts_ = {{"root", {"root", 0, 0}}, {"anna", {"anna", 1000, 1000}}};
        if (withVantor) accounts_["vantor"] = {"vantor", 990, 990};
    }
    std::optional<gid_t> GroupId(const std::string&) const override { return std::nullopt; }
    // The map is keyed by name, so a uid has to be searched for; an unknown one gives nothing.
    std::optional<UserAccount> Account(uid_t uid) const override {
        for (const auto& [name, account] : accounts_)
            if (account.uid == uid) return account;
        return std::nullopt;
    }
    std::optional<UserAccount> AccountNamed(const std::string& name) const override {
        auto found = accounts_.find(name);
        if (found == accounts_.end()) return std::nullopt;
        return found->second;
    }
    std::vector<gid_t> GroupsOf(const UserAccount& account) const override {
        return {account.primaryGroup};
    }

  private:
    std::map<std::string, UserAccount> accounts_;
};

// ChooseServiceUser has three outcomes: an account to change to, nothing when the process keeps
// its user, or StartRefused. A requested name is compared with the running user, so uid 1000 may
// name anna, which is itself, but not vantor.
TEST(ServiceUserTest, RootServesAsTheServiceUserOrIsRefused) {
    struct Case {
        const char* name;
        uid_t euid;
        std::optional<std::string> requested;
        bool vantorExists;
        std::optional<std::string> chosen;  // nothing: keeps its user
        std::string refusal;                // not empty: refused with this in the message
    };
    const Case cases[] = {
        {"root, default user", 0, std::nullopt, true, "vantor", ""},
        {"root, no default user", 0, std::nullopt, false, std::nullopt, "--user root"},
        {"root, another user", 0, "anna", false, "anna", ""},
        {"root asked to stay root", 0, "root", false, std::nullopt, ""},
        {"root, unknown user", 0, "ghost", true, std::nullopt, "there is no user ghost"},
        {"a user, no option", 1000, std::nullopt, true, std::nullopt, ""},
        {"a user naming itself", 1000, "anna", true, std::nullopt, ""},
        {"a user naming another", 1000, "vantor", true, std::nullopt,
         "needs a server started as root; this one runs as anna (uid 1000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeDirectory users(c.vantorExists);
        try {
            std::optional<UserAccount> chosen = ChooseServiceUser(c.euid, c.requested, users);
            // Reached only when nothing was thrown, so a case that expects a refusal fails here.
            EXPECT_TRUE(c.refusal.empty());
            // Accounts are reduced to their names, so that "no account" and "this account" can be
            // compared in one step.
            EXPECT_EQ(chosen ? std::optional<std::string>(chosen->name) : std::nullopt, c.chosen);
        } catch (const StartRefused& refusal) {
            EXPECT_FALSE(c.refusal.empty()) << refusal.what();
            // Only a part of the message is required, so its other wording may change.
            EXPECT_NE(std::string(refusal.what()).find(c.refusal), std::string::npos)
                << refusal.what();
        }
    }
}

// Only one class of permission bits counts: the owner's if the uid matches, else the group's, else
// everyone's. With mode 0570 the owner has 5, read and enter, and is refused although the group's
// 7 would allow it. With 0720 the group's 2 lets it write but not enter, which is not enough.
TEST(ServiceUserTest, WritingToAFolderTakesWriteAndEnterForTheUsersClass) {
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool writable;  // for uid 990 in the groups 990 and 500
    };
    const Case cases[] = {
        {"its own folder", 990, 0, S_IFDIR | 0700, true},
        {"its own, read-only", 990, 990, S_IFDIR | 0570, false},
        {"its group's", 0, 500, S_IFDIR | 0770, true},
        {"its group's, without entry", 0, 500, S_IFDIR | 0720, false},
        {"another group's", 0, 600, S_IFDIR | 0770, false},
        {"anyone's", 0, 0, S_IFDIR | 0757, true},
        {"root's", 0, 0, S_IFDIR | 0755, false},
        {"a file", 990, 990, S_IFREG | 0700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts zeroed; the owner, group and mode set below are what the cases vary.
        struct stat status {};
        status.st_uid = c.owner;
        status.st_gid = c.group;
        status.st_mode = c.mode;
        // Group 500 is an additional one beside 990, so the case with group 500 shows that the
        // whole list is searched.
        EXPECT_EQ(MayWriteTo(status, 990, {990, 500}), c.writable);
    }
}

}  // namespace
}  // namespace vnt
