// SPDX-License-Identifier: GPL-3.0-or-later
// Which folders of an admin socket a manager trusts, and the peer of a socket it trusts.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adminsocket/AdminError.h"
#include "adminsocket/FdIo.h"
#include "adminsocket/SocketTrust.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

constexpr uid_t kCaller = 4242;    // the manager's user in these cases
// The refusal texts in the cases spell this number out as "uid 4343", so the two must change
// together.
constexpr uid_t kStranger = 4343;  // another local user, without an account

// chmod sets the mode exactly, where create_directories leaves it to the umask. A failed assertion
// leaves this helper alone; the test that called it goes on with the folder as it is.
void Own(const std::filesystem::path& path, uid_t owner, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(SocketTrustTest, TheFolderMustBeOneNoStrangerCanHaveMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to other users";
    struct Case {
        const char* name;
        uid_t parentOwner;
        mode_t parentMode;
        uid_t folderOwner;
        mode_t folderMode;
        std::string refusal;  // empty: trusted
    };
    // The owner of the folder is judged together with its parent. A folder of kStranger passes
    // below root's 0755 parent, where root must have admitted it, but is refused below a parent of
    // kCaller or one with mode 01777. On the folder itself 01777 is refused too: the sticky bit
    // does not make up for write access by every user.
    const Case cases[] = {
        {"the caller's own", kCaller, 0700, kCaller, 0700, ""},
        {"root's", 0, 0755, 0, 0750, ""},
        {"given by root to the service user", 0, 0755, kStranger, 0750, ""},
        {"a stranger's in a folder every user may write to", 0, 01777, kStranger, 0755,
         "belongs to uid 4343, not to you or root"},
        {"a stranger's in the caller's folder", kCaller, 0755, kStranger, 0755,
         "belongs to uid 4343, not to you or root"},
        {"the caller's, open to every user", kCaller, 0700, kCaller, 0777,
         "every user may write to its folder"},
        {"root's, open to every user", 0, 0755, 0, 01777, "every user may write to its folder"},
    };
    const SystemUserDirectory users;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder temp;
        const auto parent = temp / "parent";
        const auto folder = parent / "vantor";
        std::filesystem::create_directories(folder);
        Own(parent, c.parentOwner, c.parentMode);
        Own(folder, c.folderOwner, c.folderMode);
        // Nothing is created at this path, so the verdict rests on the folders alone.
        const auto socket = folder / "VantorPipe";
        try {
            SocketTrust trust(socket, kCaller, users);
            EXPECT_EQ(c.refusal, "");
        } catch (const AdminError& error) {
            const std::string message = error.what();
            EXPECT_EQ(error.Failure(), AdminFailure::NotTrusted);
            // An empty refusal is found in any message, as find("") gives 0, so the next check
            // alone would let a wrongly refused folder pass.
            EXPECT_NE(c.refusal, "") << message;
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_NE(message.find("refusing the admin socket " + socket.string()),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(folder.string()), std::string::npos) << message;
        }
    }
}

TEST(SocketTrustTest, APeerOfTheCallersOwnUserIsTrusted) {
    test::TempFolder temp;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    // Both ends belong to this process, so the peer of mine runs under ::geteuid(), the caller
    // given to SocketTrust, whichever user runs the tests.
    UniqueFd mine(pair[0]), theirs(pair[1]);
    const SystemUserDirectory users;
    const SocketTrust trust(temp / "VantorPipe", ::geteuid(), users);
    EXPECT_NO_THROW(trust.CheckPeer(mine.Get()));
}

}  // namespace
}  // namespace vnt
