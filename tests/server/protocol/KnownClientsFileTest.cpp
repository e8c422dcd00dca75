/*
 * Checks the text form in which known clients are stored: a header line with a format number, then
 * one line per client with two flags and three texts, separated by tabs. Formatting must escape
 * the characters that would break this layout, and parsing must undo that exactly, which random
 * round trips confirm. Damaged input has to yield no value at all instead of a partial list.
 */
#include <gtest/gtest.h>

#include <random>

#include "KnownClientsFile.h"

namespace vnt {
namespace {

TEST(KnownClientsFileTest, FormatsOneEscapedLinePerClient) {
    const std::vector<KnownClient> clients = {
        {true, false, "PC1", "WG", "Anna"},
        {false, true, "P\tC", "W\\G", "line\r\nbreak"},
    };
    EXPECT_EQ(FormatKnownClients(clients),
              "VantorKnownClients 1\n"
              "1\t0\tPC1\tWG\tAnna\n"
              "0\t1\tP\\tC\tW\\\\G\tline\\r\\nbreak\n");
    EXPECT_EQ(FormatKnownClients({}), "VantorKnownClients 1\n");
}

TEST(KnownClientsFileTest, ParsesWhatItFormats) {
    std::mt19937 random(7);
    // Rich in characters that need escaping, plus the two bytes of a UTF-8 letter, which random
    // picks may also separate into invalid sequences. The fixed seed repeats the same inputs on
    // each run.
    const std::string alphabet = "aZ9 \\\t\r\n\xC3\xA4%";
    for (int round = 0; round < 300; ++round) {
        std::vector<KnownClient> clients(random() % 5);
        for (KnownClient& client : clients) {
            client.canWrite = random() % 2;
            client.canConfig = random() % 2;
            for (std::string* text : {&client.compName, &client.workGroup, &client.userName}) {
                // Lengths run from 0 to 7, so empty fields, which leave adjacent tabs, are covered
                // too.
                const size_t length = random() % 8;
                while (text->size() < length) *text += alphabet[random() % alphabet.size()];
            }
        }
        const auto parsed = ParseKnownClients(FormatKnownClients(clients));
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(*parsed, clients);
    }
}

TEST(KnownClientsFileTest, RefusesDamagedStores) {
    const std::string good = "VantorKnownClients 1\n1\t0\tPC\tWG\tAnna\n";
    // Proves that the undamaged text parses, so the cases derived from it fail because of their
    // damage.
    ASSERT_TRUE(ParseKnownClients(good).has_value());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Cutting five bytes removes "Anna" and the line end, which leaves five fields with an empty
    // last one. Only the missing line end then gives the cut away.
    const Case cases[] = {
        {"empty", ""},
        {"cut before the final line end", good.substr(0, good.size() - 1)},
        {"cut inside a line", good.substr(0, good.size() - 5)},
        {"other header", "VantorKnownClients 2\n1\t0\tPC\tWG\tAnna\n"},
        {"garbage", "\x01\x02\x03\n"},
        {"too few fields", "VantorKnownClients 1\n1\t0\tPC\tWG\n"},
        {"too many fields", "VantorKnownClients 1\n1\t0\tPC\tWG\tAnna\tx\n"},
        {"bad flag", "VantorKnownClients 1\nyes\t0\tPC\tWG\tAnna\n"},
        {"bad escape", "VantorKnownClients 1\n1\t0\tP\\xC\tWG\tAnna\n"},
        {"dangling backslash", "VantorKnownClients 1\n1\t0\tPC\tWG\tAnna\\\n"},
        {"empty line", "VantorKnownClients 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ParseKnownClients(c.bytes).has_value());
    }
}

}  // namespace
}  // namespace vnt
