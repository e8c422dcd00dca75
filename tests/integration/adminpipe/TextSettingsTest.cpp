// SPDX-License-Identifier: GPL-3.0-or-later
// The text settings of the real vntserver: whatever the admin socket is sent, the config.ini the
// server writes is one it starts with again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/ServerTraffic.h"
#include "tests/support/TempFolder.h"

namespace vnt::test {
namespace {

// Sends a running server phrase file locations and passwords that hold a control character, then
// starts a second server on the same folders and works with it as a client. The first server is
// stopped before its log is read and before the second one starts. The port, the location and the
// password from the first run carry over, and the client's login and download depend on them.
size_t CountOf(const std::vector<std::string>& messages, const std::string& message) {
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
}

TEST(TextSettingsTest, TextSettersFedControlCharactersLeaveSettingsTheServerStartsWithAgain) {
    TempFolder data, documents;
    ServerOptions options;
    options.dataDir = data.Path();
    options.documentsDir = documents.Path();
    // The NUL needs the count constructor, because a "\0" literal would convert to an empty
    // string.
    const std::vector<std::string> controls = {
        std::string(1, '\0'), "\x01", "\t", "\r", "\n", "\x1B", "\x7F"};
    int port = 0;
    std::string location;
    {
        ServerProcess first(options);
        port = first.TcpPort();
        location = first.DefaultPhraseFile().string();
        AdminMonitor admin(first);
        // A valid password goes first, so that the login with it further down shows that none of
        // the refused ones replaced it.
        admin.Send("setpass:pw");
        // For the tab, the location ends in team, a tab and .vtp, while the password is pw
        // followed by the tab.
        for (const std::string& control : controls) {
            admin.Send("setfile:" + documents.Path().string() + "/team" + control + ".vtp");
            admin.Send("setpass:pw" + control);
        }
        admin.Send("reloadsettings");
        // Seven control characters must bring exactly seven refusals, and no location may be
        // accepted.
        EXPECT_EQ(CountOf(admin.Received(), "setfile:nofile"), controls.size());
        EXPECT_EQ(CountOf(admin.Received(), "setfile:OK"), 0u);
        EXPECT_EQ(first.Stop(), 0);
        const std::string log = first.ReadLog();
        EXPECT_NE(
            log.find("Phrase file location not changed: the new one holds a control character"),
            std::string::npos);
        EXPECT_NE(log.find("Password not changed: the new one holds a control character"),
                  std::string::npos);
    }
    // Written where the first server kept its phrase file, so the download below shows that the
    // second still uses that location.
    WriteFile(location, "phrases");

    options.writeConfig = false;  // the file as the server wrote it
    ServerProcess second(options);
    EXPECT_EQ(second.ReadLog().find("Error reading configuration file"), std::string::npos)
        << second.ReadLog();
    // Connects to the first server's port, which the second one has to take from the kept
    // configuration.
    client::WorkstationClient workstation("127.0.0.1", port, kReplyTimeout);
    EXPECT_EQ(workstation.Authenticate("pw").code, 200);
    EXPECT_EQ(workstation.Register({"8.1.0", "PC", "WG", "anna"}).code, 232);
    std::string received;
    EXPECT_EQ(workstation.GetFile(true, [&](std::string_view piece) { received += piece; }).code,
              200);
    EXPECT_EQ(received, "phrases");
}

}  // namespace
}  // namespace vnt::test
