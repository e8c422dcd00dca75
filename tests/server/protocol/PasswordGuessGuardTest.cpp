// SPDX-License-Identifier: GPL-3.0-or-later
// The password guard with a hand-moved tick counter: when an address is locked out, for how
// long, what it forgets, its log lines and the bound on its table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/protocol/PasswordGuessGuard.h"
#include "tests/support/FakeClock.h"

namespace vnt::test {
namespace {

constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60 * kSecond;

class PasswordGuessGuardTest : public ::testing::Test {
  protected:
    // `count` wrong passwords from the address, one every `gap` ms from now on.
    void Fail(const std::string& address, int count, uint32_t gap = 0) {
        for (int i = 0; i < count; ++i) {
            // Time moves only between failures, so the clock stands at the last one when this
            // returns and a lockout can be read at its full length.
            if (i > 0) clock_.tick += gap;
            guard_.Failed(address);
        }
    }

    FakeClock clock_;
    std::vector<std::string> log_;
    // Must stay below the clock and the log: members are built in order of declaration, and the
    // guard is given the clock and a callback that writes to the log.
    PasswordGuessGuard guard_{clock_, [this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(PasswordGuessGuardTest, FiveWrongPasswordsWithinAMinuteLockTheAddressOutForLongerEachTime) {
    struct Case {
        const char* name;
        int failures;
        uint32_t gap;        // between them
        uint32_t lockedFor;  // right after the last one
    };
    // The fifth failure locks for 1 s, the sixth for 2 s and the seventh for 4 s. The twentieth
    // would reach 32768 s by doubling, so the cap of a minute applies. Five failures 16 s apart
    // span 64 s, too long to count as five within a minute.
    const Case cases[] = {
        {"four are answered as ever", 4, 0, 0},
        {"the fifth locks out for a second", 5, 0, kSecond},
        {"five spread over more than a minute lock nothing", 5, 16 * kSecond, 0},
        {"each one after the fifth doubles the lockout", 7, 0, 4 * kSecond},
        {"the lockout stops growing at a minute", 20, 0, kMinute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new guard starts each case with no failures, although the shared clock keeps running
        // on from the case before.
        PasswordGuessGuard guard(clock_, [](std::string_view) {});
        for (int i = 0; i < c.failures; ++i) {
            if (i > 0) clock_.tick += c.gap;
            guard.Failed("192.0.2.1");
        }
        EXPECT_EQ(guard.LockedFor("192.0.2.1"), c.lockedFor);
        EXPECT_EQ(guard.LockedFor("192.0.2.2"), 0u) << "another address is never locked out";
    }
}

TEST_F(PasswordGuessGuardTest, TheLockoutRunsOutWithTimeAndComesBackLongerAtTheNextFailure) {
    Fail("192.0.2.1", 6);  // locked for 2 s
    clock_.tick += 1500;
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 500u);
    clock_.tick += 500;
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 0u);
    // The seventh failure: running out ends the lockout but does not reset the count, so the
    // doubling goes on from 2 s to 4 s.
    guard_.Failed("192.0.2.1");
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 4 * kSecond);
}

TEST_F(PasswordGuessGuardTest, TenQuietMinutesOrTheRightPasswordForgetTheAddress) {
    Fail("192.0.2.1", 8);
    Fail("192.0.2.2", 8);
    guard_.Succeeded("192.0.2.2");
    EXPECT_EQ(guard_.LockedFor("192.0.2.2"), 0u);
    // A kept count would make this the ninth failure and lock at once; one failure after a reset
    // does not.
    guard_.Failed("192.0.2.2");
    EXPECT_EQ(guard_.LockedFor("192.0.2.2"), 0u) << "a fresh start after the right password";

    // Both addresses are now ten minutes past their last failure. The next line starts the first
    // one afresh, so the sweep drops only the second.
    clock_.tick += PasswordGuessGuard::kForgetAfterMs;
    guard_.Failed("192.0.2.1");
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 0u) << "a fresh start after ten quiet minutes";
    guard_.Sweep();
    EXPECT_EQ(guard_.TrackedAddresses(), 1u) << "the address quiet for ten minutes went";
    clock_.tick += PasswordGuessGuard::kForgetAfterMs;
    guard_.Sweep();
    EXPECT_EQ(guard_.TrackedAddresses(), 0u);
}

TEST_F(PasswordGuessGuardTest, ANewPasswordEndsEveryLockout) {
    guard_.NotePasswordVersion(1);
    Fail("192.0.2.1", 8);
    // Noting the version again without a change must not free anyone, or repeated calls would undo
    // the lockouts.
    guard_.NotePasswordVersion(1);
    EXPECT_GT(guard_.LockedFor("192.0.2.1"), 0u) << "the same password";
    guard_.NotePasswordVersion(2);
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 0u);
    EXPECT_EQ(guard_.TrackedAddresses(), 0u);
}

TEST_F(PasswordGuessGuardTest, RefusalsAreLoggedWithTheAddressInOneLineAMinute) {
    // Twenty failures lock for the full minute, so the address is still refused after the 10 s
    // below.
    Fail("192.0.2.1", 20);
    // Asking about a locked address counts as one refusal. The first is logged at once, and the
    // other two wait for the next summary line.
    for (int i = 0; i < 3; ++i) EXPECT_GT(guard_.LockedFor("192.0.2.1"), 0u);
    clock_.tick += 10 * kSecond;
    // These two join the two waiting ones, which makes the "4 times" reported below. The sweep
    // right after them must stay silent, as the minute since the first line is not over.
    for (int i = 0; i < 2; ++i) EXPECT_GT(guard_.LockedFor("192.0.2.1"), 0u);
    guard_.Sweep();
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "Too many wrong passwords, PASS refused without a check (192.0.2.1) "
                        "(1 time)"}));
    clock_.tick += kMinute;
    guard_.Sweep();
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1],
              "Too many wrong passwords, PASS refused without a check (192.0.2.1) (4 times)");
}

TEST_F(PasswordGuessGuardTest, TheTableIsBoundedAndKeepsTheAddressesThatFailedLast) {
    Fail("198.51.100.1", 8);  // the guesser, locked out
    clock_.tick += kSecond;
    // The bound is inclusive, so one address more than the table holds fails, each a tick later
    // than the last. With the guesser that is two too many, and those with the oldest failures
    // have to go.
    for (size_t i = 0; i <= PasswordGuessGuard::kMaxAddresses; ++i) {
        guard_.Failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        clock_.tick += 1;
    }
    EXPECT_EQ(guard_.TrackedAddresses(), PasswordGuessGuard::kMaxAddresses);
    EXPECT_EQ(guard_.LockedFor("198.51.100.1"), 0u) << "the one that failed longest ago went";
    const std::string newest = "10.0." + std::to_string(PasswordGuessGuard::kMaxAddresses / 256) +
                               "." + std::to_string(PasswordGuessGuard::kMaxAddresses % 256);
    // One failure from the loop and these four make five, enough for a lockout. Had the newest
    // entry been dropped, four would lock nothing.
    Fail(newest, 4);
    EXPECT_GT(guard_.LockedFor(newest), 0u) << "its first failure was kept";
}

TEST_F(PasswordGuessGuardTest, AWrapOfTheTickCounterKeepsTheLockout) {
    clock_.tick = 0xFFFFFFFFu - 500;
    Fail("192.0.2.1", 6);  // locked for 2 s across the wrap
    // The counter passes zero and stands at 499. The lockout ends at 1499, also past the wrap,
    // which leaves 1000 ms; comparing the ticks directly would go wrong here.
    clock_.tick += 1000;
    EXPECT_EQ(guard_.LockedFor("192.0.2.1"), 1000u);
}

}  // namespace
}  // namespace vnt::test
