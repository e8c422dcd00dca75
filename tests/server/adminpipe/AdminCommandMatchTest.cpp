// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/adminpipe/AdminCommand.h"

namespace vnt {
namespace {

// Checks the table of admin commands and the lookup that picks the entry for a message.
// FindAdminCommand returns a pointer into the table it is given, or null; this helper turns that
// into the entry's keyword or "(none)", so hits and misses compare alike. One test fixes the real
// table's content and order, one the matching rules on that table, and one the precedence between
// overlapping entries on a small table.
std::string KeywordFor(std::string_view message) {
    const AdminCommand* command = FindAdminCommand(AdminCommands(), message);
    return command ? std::string(command->keyword) : "(none)";
}

// Order is part of the contract, because the lookup takes the first entry that matches. A command
// that is added, moved or dropped has to be changed in this list too.
TEST(AdminCommandMatchTest, TheTableListsEveryCommandInItsOrder) {
    // The topics' own commands, then each row of the settings table: its getter, its setter.
    const std::vector<std::string> expected = {"start",           "stop",
                                               "restart",         "clcount",
                                               "cllist",          "getlog",
                                               "getlogsince:",    "getcompatible:",
                                               "reloadsettings",  "setwrite:",
                                               "removewrite:",    "setconfig:",
                                               "removeconfig:",   "delid:",
                                               "block:",          "getdamagedlists",
                                               "ackdamagedlists", "getbackups",
                                               "restorebackup:",  "releaselock",
                                               "releaselock:",    "geteditsince",
                                               "getfilemode",     "setfilemode:",
                                               "getfile",         "setfile:",
                                               "getdobackup",     "setdobackup:",
                                               "getbackupcount",  "setbackupcount:",
                                               "getport",         "setport:",
                                               "getudpport",      "setudpport:",
                                               "getpass",         "setpass:",
                                               "getpassmode",     "setpassmode:",
                                               "getlogsize",      "setlogsize:",
                                               "getdolog",        "setdolog:",
                                               "getdefwrite",     "setdefwrite:",
                                               "getdefconfig",    "setdefconfig:",
                                               "getfileupdate",   "setfileupdate:",
                                               "getsameusers",    "sameusers:",
                                               "getdostats",      "setdostats:",
                                               "getver",          "getrunning",
                                               "gettcpok",        "getip",
                                               "getlogpath",      "getconfigpath",
                                               "getfilestats"};
    std::vector<std::string> actual;
    for (const AdminCommand& command : AdminCommands()) {
        actual.emplace_back(command.keyword);
        // A null handler would still be found by the lookup, so it is ruled out here; the keyword
        // names the culprit.
        EXPECT_NE(command.handler, nullptr) << command.keyword;
    }
    EXPECT_EQ(actual, expected);
}

// A bare keyword must equal the whole message, ignoring case. A keyword ending in a colon must be
// an exact-case prefix, so "GETPORT" matches but "SETPORT:1500" does not. The colon also keeps
// similar names apart: "setfilemode:1" is not taken by "setfile:", because its eighth character is
// "m" and not ":".
TEST(AdminCommandMatchTest, BareKeywordsMatchWholeMessagesInAnyCaseAndColonKeywordsByPrefix) {
    struct Case {
        const char* message;
        const char* keyword;
    } cases[] = {
        {"getport", "getport"},
        {"GETPORT", "getport"},
        {"GetPort", "getport"},
        {"getport ", "(none)"},
        {"getport:", "(none)"},
        {"setport:1500", "setport:"},
        {"setport:", "setport:"},
        {"SETPORT:1500", "(none)"},
        {"Setport:1500", "(none)"},
        {"setport", "(none)"},
        {"getlog", "getlog"},
        {"getlogsince:12", "getlogsince:"},
        {"GETLOGSINCE:12", "(none)"},
        {"getlogsize", "getlogsize"},
        {"getlogpath", "getlogpath"},
        {"setfile:/srv/x.vtp", "setfile:"},
        {"setfilemode:1", "setfilemode:"},
        {"setfileupdate:1", "setfileupdate:"},
        {"setpass:setdolog:1", "setpass:"},
        {"setpassmode:2", "setpassmode:"},
        {"getpassmode", "getpassmode"},
        {"getcompatible:8.0.12", "getcompatible:"},
        {"getcompatible", "(none)"},
        {"Restart", "restart"},
        {"CLCOUNT", "clcount"},
        {"sameusers:1", "sameusers:"},
        {"getsameusers", "getsameusers"},
        {"block:WG\\anna;0", "block:"},
        {"", "(none)"},
        {"hello", "(none)"},
        {" getport", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(KeywordFor(c.message), c.keyword);
    }
}

// Fills the handler slot of the small table below; the lookup does not call it.
void NoOp(VantorService&, const AdminRequest&) {}

TEST(AdminCommandMatchTest, TheFirstMatchingEntryWins) {
    const AdminCommand table[] = {{"set:", NoOp}, {"set:x", NoOp}, {"get", NoOp}, {"GET", NoOp}};
    // "set:x1" starts with both "set:" and "set:x". The earlier entry wins, not the longer one,
    // and comparing addresses shows which entry was returned.
    EXPECT_EQ(FindAdminCommand(table, "set:x1"), &table[0]);
    // The last entry is spelled exactly like the message, yet "get" stands before it and matches
    // without regard to case.
    EXPECT_EQ(FindAdminCommand(table, "GET"), &table[2]);
    EXPECT_EQ(FindAdminCommand(table, "put"), nullptr);
}

}  // namespace
}  // namespace vnt
