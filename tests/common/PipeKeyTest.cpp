// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing and validating the shared pipe key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "common/PipeKey.h"
#include "common/TextScrambler.h"

namespace vnt {
namespace {

constexpr const char* kEnvName = "VANTOR_PIPE_KEY";
const std::string kOtherKey = "ABCDEFGHIJKLMNOPQR";
const std::string kEnvKey = "abcdefghijklmnopqr";

// Every test starts and ends with the built-in key and no key in the environment.
class PipeKeyTest : public testing::Test {
  protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }
    static void Restore() {
        ::unsetenv(kEnvName);
        SetPipeKey(std::string(BuiltInPipeKey()));
    }
};

TEST_F(PipeKeyTest, BuiltInKeyIsEighteenPrintableCharacters) {
    EXPECT_NO_THROW(SetPipeKey(std::string(BuiltInPipeKey())));
    EXPECT_EQ(BuiltInPipeKey().size(), 18u);
    EXPECT_TRUE(PipeKey() == BuiltInPipeKey());  // keeps the key out of the log
}

TEST_F(PipeKeyTest, InvalidKeysAreRejectedAndTheOldKeyStays) {
    const std::string cases[] = {"",
                                 "ABCDEFGHIJKLMNOPQ",
                                 "ABCDEFGHIJKLMNOPQRS",
                                 "ABCDEFGH JKLMNOPQR",
                                 "ABCDEFGH\x7FJKLMNOPQR",
                                 "ABCDEFGH\tJKLMNOPQR",
                                 "ABCDEFGHIJKLMNOP\xC3\xA4"};
    for (const auto& key : cases) {
        SCOPED_TRACE(testing::PrintToString(key));
        EXPECT_THROW(SetPipeKey(key), std::invalid_argument);
        EXPECT_TRUE(PipeKey() == BuiltInPipeKey());  // keeps the key out of the log
    }
}

TEST_F(PipeKeyTest, CommandLineWinsOverEnvironmentOverBuiltIn) {
    ::setenv(kEnvName, kEnvKey.c_str(), 1);
    ChoosePipeKey(kOtherKey.c_str());
    EXPECT_EQ(PipeKey(), kOtherKey);
    ChoosePipeKey(nullptr);
    EXPECT_EQ(PipeKey(), kEnvKey);
    ::unsetenv(kEnvName);
    ChoosePipeKey(nullptr);
    EXPECT_TRUE(PipeKey() == BuiltInPipeKey());  // keeps the key out of the log
}

TEST_F(PipeKeyTest, ChosenKeysAreValidatedToo) {
    EXPECT_THROW(ChoosePipeKey("short"), std::invalid_argument);
    ::setenv(kEnvName, "short", 1);
    EXPECT_THROW(ChoosePipeKey(nullptr), std::invalid_argument);
}

TEST_F(PipeKeyTest, ScramblingFollowsTheChosenKey) {
    const std::string withBuiltIn = ScrambleText("hello", PipeKey());
    SetPipeKey(kOtherKey);
    EXPECT_NE(ScrambleText("hello", PipeKey()), withBuiltIn);
    EXPECT_EQ(UnscrambleText(ScrambleText("hello", PipeKey()), PipeKey()), "hello");
}

}  // namespace
}  // namespace vnt
