// SPDX-License-Identifier: GPL-3.0-or-later
// The systemd unit and system user that "vntserver -install" writes, and the program locations
// the unit's sandbox hides.
#include <gtest/gtest.h>

#include "server/service/SystemdUnit.h"

namespace vnt {
namespace {

// The program path is put into the unit text in place of a marker, and the remaining settings are
// compared as fixed lines.
TEST(SystemdUnitTest, UnitRunsTheGivenProgramAsTheUserVantor) {
    const std::string unit = ServiceUnitText("/opt/vantor/sbin/vntserver");
    // The firewall is the administrator's.
    EXPECT_NE(unit.find("\nExecStart=/opt/vantor/sbin/vntserver --no-firewall\n"),
              std::string::npos)
        << unit;
    // No marker may be left anywhere, or systemd would be given a program that does not exist.
    EXPECT_EQ(unit.find("@VNTSERVER_PROGRAM@"), std::string::npos) << unit;
    // The line breaks around each entry make it match a whole line, so "User=vantor" is not found
    // inside a longer value.
    for (const char* line :
         {"\nUser=vantor\n", "\nGroup=vantor\n", "\nEnvironment=VANTOR_DATA_DIR=/var/lib/vantor\n",
          "\nEnvironment=VANTOR_PIPE=/run/vantor/VantorPipe\n", "\nRuntimeDirectory=vantor\n",
          "\nStateDirectory=vantor\n", "\nProtectSystem=strict\n", "\nProtectHome=yes\n",
          "\nUMask=0027\n", "\nPrivateMounts=yes\n", "\nProcSubset=pid\n",
          "\nDevicePolicy=closed\n", "\nSystemCallFilter=~@privileged @resources\n"}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    }
}

TEST(SystemdUnitTest, UserLinesCreateTheUserVantorWithItsGroupAndHome) {
    const std::vector<std::string> lines = ServiceUserLines();
    // Stops the test here, as lines[0] must not be read from an empty list.
    ASSERT_EQ(lines.size(), 1u);
    // The sysusers.d format: the dash lets the system pick the uid, and the home is the unit's
    // data folder.
    EXPECT_EQ(lines[0], "u vantor - \"Vantor Server\" /var/lib/vantor");
}

// Matching goes by whole path components from the root, so /homework and /srv/home stay visible.
// The path is normalised first: /usr/../home/anna counts as /home/anna.
TEST(SystemdUnitTest, ProgramsUnderHiddenFoldersAreRecognised) {
    struct Case {
        const char* program;
        bool hidden;
    };
    const Case cases[] = {
        {"/home/anna/vantor/build/release/server/vntserver", true},
        {"/root/vntserver", true},
        {"/run/user/1000/vntserver", true},
        {"/usr/sbin/vntserver", false},
        {"/usr/local/sbin/vntserver", false},
        {"/homework/vntserver", false},
        {"/srv/home/vntserver", false},
        {"/usr/../home/anna/vntserver", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(HiddenFromService(c.program), c.hidden);
    }
}

}  // namespace
}  // namespace vnt
