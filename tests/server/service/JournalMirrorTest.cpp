// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "server/service/JournalMirror.h"

namespace vnt {
namespace {

using Scope = JournalMirror::Scope;

// Checks how JournalMirror turns a log message into output text. Mirrored hands Append a fixed
// time and an empty string to fill, so an empty result means that the message was filtered out.
// The scope decides which kinds pass, and the second constructor value decides whether lines start
// with a priority or with the time.
std::string Mirrored(const JournalMirror& mirror, LogKind kind, std::string_view message) {
    std::string out;
    mirror.Append(kind, "2026-12-19 10:30:00", message, out);
    return out;
}

TEST(JournalMirrorTest, TheJournalGetsEachKindsPriorityAndNoTimeStamp) {
    struct Case {
        LogKind kind;
        const char* expected;
    };
    // The prefixes are syslog levels as the systemd journal reads them: 3 error, 4 warning, 6
    // informational, 7 debug.
    const Case cases[] = {
        {LogKind::Error, "<3>Error recieving file: Disconnected.\n"},
        {LogKind::Warning, "<4>Error recieving file: Disconnected.\n"},
        {LogKind::Event, "<6>Error recieving file: Disconnected.\n"},
        {LogKind::Traffic, "<7>Error recieving file: Disconnected.\n"},
    };
    const JournalMirror journal{Scope::All, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Mirrored(journal, c.kind, "Error recieving file: Disconnected."), c.expected);
    }
}

TEST(JournalMirrorTest, ElsewhereALineReadsAsInTheLogFile) {
    EXPECT_EQ(Mirrored({Scope::All, false}, LogKind::Error, "Settings saved"),
              "2026-12-19 10:30:00: Settings saved\n");
    // Without the journal the priority is an empty string and not null, so it can be put in front
    // of a line unconditionally.
    EXPECT_STREQ(JournalMirror({Scope::All, false}).Priority(LogKind::Error), "");
}

TEST(JournalMirrorTest, TrafficIsLeftOutUnlessEverythingIsAskedFor) {
    struct Case {
        Scope scope;
        bool error, warning, event, traffic;
    };
    const Case cases[] = {
        {Scope::None, false, false, false, false},
        {Scope::Events, true, true, true, false},
        {Scope::All, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scope));
        const JournalMirror mirror{c.scope, true};
        EXPECT_EQ(mirror.Mirrors(LogKind::Error), c.error);
        EXPECT_EQ(mirror.Mirrors(LogKind::Warning), c.warning);
        EXPECT_EQ(mirror.Mirrors(LogKind::Event), c.event);
        EXPECT_EQ(mirror.Mirrors(LogKind::Traffic), c.traffic);
        // Append applies the scope itself and must agree with Mirrors, so a caller that does not
        // ask first still gets no output for a filtered message.
        EXPECT_EQ(Mirrored(mirror, LogKind::Traffic, "TCP IN -> PASSMODE (10.0.0.7)").empty(),
                  !c.traffic);
    }
}

TEST(JournalMirrorTest, EveryLineOfAMessageCarriesThePriority) {
    // The journal takes each line as an entry of its own, so a prefix on the first alone would
    // leave the second without its level. The closing line break ends the second line and starts
    // no third, while an empty message still gives one line.
    EXPECT_EQ(Mirrored({Scope::Events, true}, LogKind::Error, "first\nsecond\n"),
              "<3>first\n<3>second\n");
    EXPECT_EQ(Mirrored({Scope::Events, true}, LogKind::Event, ""), "<6>\n");
}

TEST(JournalMirrorTest, ScopesAreNamedInLowerCase) {
    EXPECT_EQ(JournalScopeNamed("none"), Scope::None);
    EXPECT_EQ(JournalScopeNamed("events"), Scope::Events);
    EXPECT_EQ(JournalScopeNamed("all"), Scope::All);
    // Names must match exactly; other case or empty text gives nullopt, which leaves the fallback
    // to the caller.
    EXPECT_EQ(JournalScopeNamed("All"), std::nullopt);
    EXPECT_EQ(JournalScopeNamed(""), std::nullopt);
}

}  // namespace
}  // namespace vnt
