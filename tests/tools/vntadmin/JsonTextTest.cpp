// SPDX-License-Identifier: GPL-3.0-or-later
// vntadmin's JSON text: writing, reading, and what the reader refuses.
#include <gtest/gtest.h>

#include <random>

#include "tools/vntadmin/JsonText.h"

namespace vnt {
namespace {

// Pins the text form of JsonValue in both directions. Fixed tables compare WriteJson's output
// character for character and ParseJson's result as a value, and a list of malformed texts must
// each throw JsonError. Random objects then go through write, read and write again, which ties the
// two functions together.
TEST(JsonTextTest, WritesCompactlyEscapingOnlyWhatJsonNeeds) {
    const struct Case {
        JsonValue value;
        const char* text;
    } cases[] = {
        {JsonValue(), "null"},
        {JsonValue(true), "true"},
        {JsonValue(-42), "-42"},
        {JsonValue(0.5), "0.5"},
        {JsonValue("a\"b\\c\nd\te\x01"), R"("a\"b\\c\nd\te\u0001")"},
        {JsonValue("Größe €"), "\"Größe €\""},
        {JsonValue("bad \xff byte"), "\"bad \xEF\xBF\xBD byte\""},
        {JsonValue("cut \xE2\x82"), "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {JsonValue(JsonValue::Array{1, "x", nullptr}), R"([1,"x",null])"},
        {JsonValue{{"b", 1}, {"a", JsonValue::Object{}}}, R"({"b":1,"a":{}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WriteJson(c.value), c.text);
    }
}

TEST(JsonTextTest, ReadsValuesWithEscapesAndSurrogatePairs) {
    EXPECT_EQ(
        ParseJson(R"( {"id": 7, "command": "grant", "args": {"client": "WG\\PC\\anna"}} )"),
        (JsonValue{
            {"id", 7}, {"command", "grant"}, {"args", JsonValue{{"client", "WG\\PC\\anna"}}}}));
    // The surrogate pair joins to one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four
    // bytes in UTF-8.
    EXPECT_EQ(ParseJson(R"("\u00e4\ud83d\ude00\/")"), JsonValue("ä\xF0\x9F\x98\x80/"));
    // 12345678901 does not fit in 32 bits, so it shows that integers are read with 64.
    EXPECT_EQ(ParseJson("[1.5e2, -0, 12345678901]"),
              JsonValue(JsonValue::Array{150.0, 0, int64_t{12345678901}}));
    EXPECT_EQ(ParseJson(R"({"a":1,"a":2})"), (JsonValue{{"a", 2}})) << "the last key wins";
}

TEST(JsonTextTest, RefusesWhatIsNotExactlyOneValue) {
    // The brackets balance, so only the nesting depth can be the reason for refusal.
    const std::string deep =
        std::string(kMaxJsonDepth + 2, '[') + std::string(kMaxJsonDepth + 2, ']');
    for (const std::string& text :
         {std::string(""), std::string("nul"), std::string("{"), std::string("{\"a\" 1}"),
          std::string("[1,]"), std::string("01"), std::string("1."), std::string("- 1"),
          std::string("\"a"), std::string("\"a\nb\""), std::string("\"\\x\""),
          std::string("\"\\ud800\""), std::string("\"\\udc00\""), std::string("\"\xff\""),
          std::string("1 2"), std::string("1e999"), std::string("{1:2}"), deep}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseJson(text), JsonError);
    }
}

TEST(JsonTextTest, WhatIsWrittenReadsBackTheSame) {
    std::mt19937 random(25);
    // Picks single bytes, not characters, so é, € and the emoji can arrive in pieces as invalid
    // UTF-8.
    const auto text = [&] {
        std::string chosen;
        for (int i = std::uniform_int_distribution(0, 12)(random); i > 0; --i)
            chosen += "a\"\\\n\t\x01é€😀;:,{}[]"[std::uniform_int_distribution(0, 20)(random)];
        return chosen;
    };
    for (int round = 0; round < 300; ++round) {
        JsonValue object = JsonValue::Object{};
        JsonValue list = JsonValue::Array{};
        for (int i = std::uniform_int_distribution(0, 5)(random); i > 0; --i) {
            list.Append(text());
            // Widening before the subtraction lets the result be negative instead of wrapping.
            list.Append(int64_t(random()) - int64_t(random()));
            list.Append(bool(random() & 1));
        }
        object.Set(text(), list);
        object.Set("n", nullptr);
        const std::string written = WriteJson(object);
        SCOPED_TRACE(written);
        // Compares texts, not values: an invalid byte is replaced in the first writing and cannot
        // come back, but the text must be stable from then on.
        EXPECT_EQ(WriteJson(ParseJson(written)), written);
    }
}

}  // namespace
}  // namespace vnt
