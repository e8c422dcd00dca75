// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/service/ServiceCommandLine.h"

namespace vnt {
namespace {

using Action = ServiceCommandLine::Action;

// These tests hand argument lists to the parser of the service's command line and check the fields
// of the result, without starting a service. Each call starts afresh from the defaults, so a case
// names only the options it changes. Valid input yields an action with its settings and a copy of
// the arguments fit for the log; anything else must end in an exception.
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
    // Dash and slash are equal here and the letter case is ignored. Options without an action
    // word, or no arguments at all, mean Run, while "pipe-bridge" is a plain word with its own
    // options behind it.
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
    // The key's place in the list is kept and only its value becomes "***", so the log still shows
    // that a key was given. The parsed field below must hold the real value.
    EXPECT_EQ(line.loggedArguments, (std::vector<std::string>{"--data-dir", "/d", "--pipe-key",
                                                              "***", "--watchdog-interval", "50"}));
    EXPECT_EQ(line.pipeKey, "SECRETSECRETSECRET");
    EXPECT_EQ(line.watchdogIntervalMs, 50u);
    // Unset is different from an empty name: without "--user" the field holds no value at all.
    EXPECT_EQ(line.user, std::nullopt);

    line = ParseServiceCommandLine(
        {"--pipe-key-file", "/run/keys/pipe", "--no-firewall", "--user", "root"});
    // The path of the key file is masked just as the key itself is, while the values of other
    // options stay readable.
    EXPECT_EQ(line.loggedArguments, (std::vector<std::string>{"--pipe-key-file", "***",
                                                              "--no-firewall", "--user", "root"}));
    EXPECT_EQ(line.pipeKeyFile, "/run/keys/pipe");
    EXPECT_EQ(line.user, "root");
}

TEST(ServiceCommandLineTest, ConnectionLimitsHaveDefaultsAndTakeOptions) {
    struct Case {
        std::vector<std::string> arguments;
        // In the order of the numbers in each case: the first row gives the defaults 60, 64 and
        // 100000, and the later rows show that setting one limit leaves the others alone.
        uint32_t unregisteredLimitS, maxUnregisteredPerAddress, maxKnownClients;
    };
    const Case cases[] = {
        {{}, 60, 64, 100000},
        {{"--unregistered-limit", "2"}, 2, 64, 100000},
        {{"--max-unregistered-per-address", "3", "--max-known-clients", "7"}, 60, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto line = ParseServiceCommandLine(c.arguments);
        EXPECT_EQ(line.unregisteredLimitS, c.unregisteredLimitS);
        EXPECT_EQ(line.maxUnregisteredPerAddress, c.maxUnregisteredPerAddress);
        EXPECT_EQ(line.maxKnownClients, c.maxKnownClients);
    }
    // Ties the help text to the parser: an option that is renamed in only one of the two places
    // fails here.
    const std::string usage = ServiceUsage();
    for (const char* option :
         {"--unregistered-limit", "--max-unregistered-per-address", "--max-known-clients"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(ServiceCommandLineTest, JournalMirrorsEventsUnlessToldOtherwise) {
    using Scope = JournalMirror::Scope;
    struct Case {
        std::vector<std::string> arguments;
        Scope journal;
    };
    const Case cases[] = {
        {{}, Scope::Events},
        {{"--journal", "all"}, Scope::All},
        {{"--journal", "none"}, Scope::None},
        {{"--journal", "all", "--journal", "events"}, Scope::Events},
    };
    // When the option is given twice the last one wins, so "all" followed by "events" gives
    // Events.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(ParseServiceCommandLine(c.arguments).journal, c.journal);
    }
    EXPECT_NE(std::string(ServiceUsage()).find("--journal WHAT"), std::string::npos);
}

// Each list has a single mistake: an unknown word or option, a missing value, or a value out of
// range. Numbers must be whole and above zero, so "1e5" is refused and not read as 1. Scope names
// are exact, so "ALL" fails although the install switches ignore case.
TEST(ServiceCommandLineTest, BadArgumentsAreRefusedWithAReason) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--data-dir"},
                                               {"--silence-limit", "soon"},
                                               {"--watchdog-interval", "0"},
                                               {"pipe-bridge2"},
                                               {"/INSTAL"},
                                               {"--unregistered-limit", "0"},
                                               {"--max-unregistered-per-address", "-1"},
                                               {"--max-known-clients", "1e5"},
                                               {"--journal"},
                                               {"--journal", "ALL"},
                                               {"--journal", "traffic"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_THROW(ParseServiceCommandLine(arguments), std::invalid_argument);
    }
}

}  // namespace
}  // namespace vnt
