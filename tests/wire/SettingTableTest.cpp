// SPDX-License-Identifier: GPL-3.0-or-later
// The table of server settings: names, messages and values as the server takes them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "wire/SettingTable.h"

namespace vnt {
namespace {

// Numbers and switches come out in one spelling: "+15" becomes "15", "yes" and "true" become "1",
// "OFF" becomes "0". Text keeps its spaces, but control characters such as a tab, a line feed or
// 0x7F are refused. An empty password is accepted and stays empty, unlike an empty port.
TEST(SettingTableTest, ValuesAreCheckedAndWrittenAsTheServerTakesThem) {
    struct Case {
        const char* name;
        const char* value;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"port", "1500", "1500"},
        {"port", "+15", "15"},
        {"port", "x", nullptr},
        {"port", "", nullptr},
        {"dobackup", "yes", "1"},
        {"dobackup", "OFF", "0"},
        {"dolog", "true", "1"},
        {"dostats", "2", nullptr},
        {"filemode", "2", "2"},
        {"filemode", "3", nullptr},
        {"sameusers", "-1", nullptr},
        {"passmode", "1", "1"},
        {"file", "/srv/a b.vtp", "/srv/a b.vtp"},
        {"pass", "", ""},
        {"pass", "a\nb", nullptr},
        {"pass", "a\tb", nullptr},
        {"file", "/srv/a\x01.vtp", nullptr},
        {"file", "/srv/a\x7F.vtp", nullptr},
        {"version", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const Setting* setting = FindSetting(c.name);
        // A name that is not found ends the test here, since the setting is dereferenced next.
        // Even "version" must be found: its row expects the value to be refused, not the name.
        ASSERT_TRUE(setting);
        if (c.expected)
            EXPECT_EQ(NormalizedSettingValue(*setting, c.value), c.expected);
        else
            EXPECT_THROW(NormalizedSettingValue(*setting, c.value), std::invalid_argument);
    }
    EXPECT_EQ(FindSetting("nosuch"), nullptr);
}

TEST(SettingTableTest, EveryNamedSettingHasItsMessages) {
    for (const char* name :
         {"port", "udpport", "file", "filemode", "fileupdate", "dobackup", "backupcount", "pass",
          "passmode", "defwrite", "defconfig", "sameusers", "logsize", "dolog", "dostats"}) {
        SCOPED_TRACE(name);
        const Setting* setting = FindSetting(name);
        ASSERT_TRUE(setting);
        // The setter carries its own colon, while the getter is stored without one and ReplyPrefix
        // adds it.
        EXPECT_TRUE(setting->setter.ends_with(':'));
        EXPECT_EQ(ReplyPrefix(*setting), std::string(setting->getter) + ":");
    }
    EXPECT_EQ(FindSetting("port")->change, SettingChange::Restarts);
    EXPECT_EQ(FindSetting("sameusers")->change, SettingChange::Restarts);
    EXPECT_EQ(FindSetting("udpport")->change, SettingChange::SavesAtOnce);
    // The running state is a known setting with no reply prefix; CollectServerState takes it from
    // "start" and "stop" messages instead.
    EXPECT_EQ(ReplyPrefix(*FindSetting("running")), "");
}

}  // namespace
}  // namespace vnt
