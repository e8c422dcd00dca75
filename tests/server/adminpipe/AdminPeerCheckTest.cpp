// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>

#include "server/adminpipe/AdminPeerCheck.h"

namespace vnt {
namespace {

// Users: 1000 "alma" (primary group 1000, also in 500 "vantor"), 1001 "bodo" (primary group
// 500), 1002 "cleo" (primary 1002, no other group); 1003 has no account.
class FakeDirectory final : public UserDirectory {
  public:
    // An empty optional is how a group that does not exist reaches the check; both "" and
    // "nosuchgroup" end up there.
    std::optional<gid_t> GroupId(const std::string& group) const override {
        if (group == "vantor") return 500;
        if (group == "staff") return 600;
        return std::nullopt;
    }
    std::optional<UserAccount> Account(uid_t uid) const override {
        static const std::map<uid_t, UserAccount> accounts = {
            {1000, {"alma", 1000}}, {1001, {"bodo", 500}}, {1002, {"cleo", 1002}}};
        auto found = accounts.find(uid);
        if (found == accounts.end()) return std::nullopt;
        return found->second;
    }
    std::optional<UserAccount> AccountNamed(const std::string&) const override {
        return std::nullopt;
    }
    // Only alma has a supplementary group. Everyone else gets just the primary group, so bodo
    // belongs to 500 through that alone.
    std::vector<gid_t> GroupsOf(const UserAccount& account) const override {
        if (account.name == "alma") return {1000, 500};
        return {account.primaryGroup};
    }
};

TEST(AdminPeerCheckTest, RootTheServersUserAndAdminGroupMembersAreLetIn) {
    auto directory = std::make_shared<FakeDirectory>();
    // User 900 has no account in the directory, so letting it in can only rest on comparing the
    // user id.
    AdminPeerCheck check(/*serverUid=*/900, "vantor", directory);
    struct Case {
        const char* who;
        PeerIdentity peer;
        bool allowed;
    } cases[] = {
        {"root", {0, 0}, true},
        {"the server's own user", {900, 900}, true},
        {"supplementary member", {1000, 1000}, true},
        {"primary group member", {1001, 1001}, true},
        {"peer process running with the group", {1002, 500}, true},
        {"user outside the group", {1002, 1002}, false},
        {"uid without an account", {1003, 1003}, false},
        {"nobody", {65534, 65534}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // Each peer is a user id followed by a group id. {1002, 500} is admitted through the group
        // its process runs with, although cleo's account is not in group 500; the same user with
        // group 1002 is refused.
        EXPECT_EQ(check.Allowed(c.peer), c.allowed);
    }
}

TEST(AdminPeerCheckTest, AMissingOrEmptyGroupAdmitsOnlyRootAndTheServersUser) {
    auto directory = std::make_shared<FakeDirectory>();
    for (const char* group : {"", "nosuchgroup"}) {
        SCOPED_TRACE(group);
        AdminPeerCheck check(900, group, directory);
        EXPECT_TRUE(check.Allowed({0, 0}));
        EXPECT_TRUE(check.Allowed({900, 900}));
        EXPECT_FALSE(check.Allowed({1000, 1000}));
        // Group 500 counts only while the configured name resolves to it. With no such group, even
        // a peer running with 500 stays out.
        EXPECT_FALSE(check.Allowed({1001, 500}));
    }
}

// Asks the real user database, so it relies on the host having a user and a group named root, the
// group with id 0.
TEST(AdminPeerCheckTest, TheSystemDirectoryKnowsRoot) {
    SystemUserDirectory directory;
    std::optional<UserAccount> root = directory.Account(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "root");
    EXPECT_EQ(directory.GroupId("root"), std::optional<gid_t>(0));
    std::vector<gid_t> groups = directory.GroupsOf(*root);
    // The primary group must be part of the list, not just the supplementary ones.
    EXPECT_NE(std::find(groups.begin(), groups.end(), root->primaryGroup), groups.end());
    EXPECT_FALSE(directory.GroupId("no-such-group-for-vantor-tests"));
}

}  // namespace
}  // namespace vnt
