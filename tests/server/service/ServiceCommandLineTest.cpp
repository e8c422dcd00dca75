#include "ServiceCommandLine.h"

#include <gtest/gtest.h>

namespace vnt {
namespace {

using Action = ServiceCommandLine::Action;

TEST(ServiceCommandLineTest, InstallSwitchesTakeEitherPrefixAndAnyCase) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        bool silent;
    };
    const Case cases[] = {
        {{"/INSTALL"}, Action::Install, false},
        {{"-install", "-silent"}, Action::Install, true},
        {{"/Uninstall", "/SILENT"}, Action::Uninstall, true},
        {{"-UNINSTALL"}, Action::Uninstall, false},
        {{"pipe-bridge", "--pipe", "/tmp/p"}, Action::PipeBridge, false},
        {{"--version"}, Action::Version, false},
        {{}, Action::Run, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        auto line = ParseServiceCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.silent, c.silent);
    }
}

TEST(ServiceCommandLineTest, EveryArgumentIsLoggedButThePipeKey) {
    auto line = ParseServiceCommandLine(
        {"--data-dir", "/d", "--pipe-key", "SECRETSECRETSECRET", "--watchdog-interval", "50"});
    EXPECT_EQ(line.loggedArguments, (std::vector<std::string>{"--data-dir", "/d", "--pipe-key",
                                                                "***", "--watchdog-interval", "50"}));
    EXPECT_EQ(line.pipeKey, "SECRETSECRETSECRET");
    EXPECT_EQ(line.watchdogIntervalMs, 50u);

    line = ParseServiceCommandLine({"--pipe-key-file", "/run/keys/pipe", "--no-firewall"});
    EXPECT_EQ(line.loggedArguments,
              (std::vector<std::string>{"--pipe-key-file", "***", "--no-firewall"}));
    EXPECT_EQ(line.pipeKeyFile, "/run/keys/pipe");
}

TEST(ServiceCommandLineTest, BadArgumentsAreRefusedWithAReason) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--data-dir"}, {"--silence-limit", "soon"}, {"--watchdog-interval", "0"},
             {"pipe-bridge2"}, {"/INSTAL"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_THROW(ParseServiceCommandLine(arguments), std::invalid_argument);
    }
}

}  // namespace
}  // namespace vnt
