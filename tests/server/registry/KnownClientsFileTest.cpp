// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "server/registry/KnownClientsFile.h"

namespace vnt {
namespace {

// Pins the text format of the client store from both sides: exact bytes out of FormatKnownClients,
// random clients through formatting and back, and hand-damaged bytes into ParseKnownClients. The
// store is a header line followed by one line per client, with two 0/1 flags and three names
// separated by tabs. The parser returns the clients it could read beside the numbers of the lines
// it could not, and the tests compare both lists.
TEST(KnownClientsFileTest, FormatsOneEscapedLinePerClient) {
    const std::vector<KnownClient> clients = {
        {true, false, "PC1", "WG", "Anna"},
        {false, true, "P\tC", "W\\G", "line\r\nbreak"},
    };
    // Tabs, line breaks and backslashes inside a name become two-character escapes, because a raw
    // tab would split the field and a raw line break the record: W\G is stored as W\\G.
    EXPECT_EQ(FormatKnownClients(clients),
              "VantorKnownClients 1\n"
              "1\t0\tPC1\tWG\tAnna\n"
              "0\t1\tP\\tC\tW\\\\G\tline\\r\\nbreak\n");
    EXPECT_EQ(FormatKnownClients({}), "VantorKnownClients 1\n");
}

TEST(KnownClientsFileTest, ParsesWhatItFormats) {
    // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Whole characters, so that every name is text.
    const std::vector<std::string> alphabet = {"a",  "Z",  "9",  " ",        "\\",
                                               "\t", "\r", "\n", "\xC3\xA4", "%"};
    for (int round = 0; round < 300; ++round) {
        // Zero to four clients, with names of zero to seven characters, so empty lists and empty
        // fields can come up too.
        std::vector<KnownClient> clients(random() % 5);
        for (KnownClient& client : clients) {
            client.canWrite = random() % 2;
            client.canConfig = random() % 2;
            for (std::string* text : {&client.compName, &client.workGroup, &client.userName}) {
                const size_t length = random() % 8;
                for (size_t i = 0; i < length; ++i) *text += alphabet[random() % alphabet.size()];
            }
        }
        const auto parsed = ParseKnownClients(FormatKnownClients(clients));
        ASSERT_TRUE(parsed.damagedLines.empty());
        ASSERT_EQ(parsed.items, clients);
    }
}

// Each damaged line costs only itself: the client on the good line after it keeps its rights.
TEST(KnownClientsFileTest, SkipsDamagedLinesAndKeepsEveryGoodOne) {
    const std::string header = "VantorKnownClients 1\n";
    const std::string anna = "1\t0\tPC\tWG\tAnna\n";
    const std::string bob = "0\t1\tPC2\tWG\tBob\n";  // write access withdrawn
    const KnownClient annaClient{true, false, "PC", "WG", "Anna"};
    const KnownClient bobClient{false, true, "PC2", "WG", "Bob"};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<KnownClient> clients;
        std::vector<int> damaged;
    };
    const Case cases[] = {
        {"whole store", header + anna + bob, {annaClient, bobClient}, {}},
        {"empty file", "", {}, {}},
        {"header only", header, {}, {}},
        {"empty lines are no damage",
         header + "\n" + anna + "\n\n" + bob,
         {annaClient, bobClient},
         {}},
        {"CR LF line ends", "VantorKnownClients 1\r\n1\t0\tPC\tWG\tAnna\r\n", {annaClient}, {}},
        {"too few fields", header + "1\t0\tPC\tWG\n" + bob, {bobClient}, {2}},
        {"too many fields", header + anna + "0\t1\tPC2\tWG\tBob\tx\n", {annaClient}, {3}},
        {"flag not 0 or 1", header + "yes\t0\tPC\tWG\tAnna\n" + bob, {bobClient}, {2}},
        {"number as flag", header + "2\t0\tPC\tWG\tAnna\n" + bob, {bobClient}, {2}},
        {"unknown escape", header + "1\t0\tP\\xC\tWG\tAnna\n" + bob, {bobClient}, {2}},
        {"dangling backslash", header + "1\t0\tPC\tWG\tAnna\\\n" + bob, {bobClient}, {2}},
        {"name not UTF-8", header + "1\t0\tPC\tWG\tAnn\xE4\n" + bob, {bobClient}, {2}},
        {"binary garbage", header + "\x01\x02\x03\n" + bob, {bobClient}, {2}},
        {"other header", "VantorKnownClients 2\n" + anna, {annaClient}, {1}},
        {"missing header", anna + bob, {bobClient}, {1}},
        {"last line cut short", header + anna + bob.substr(0, bob.size() - 2), {annaClient}, {3}},
        {"several damaged lines",
         header + "x\n" + anna + "y\n" + bob + "z\n",
         {annaClient, bobClient},
         {2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedLines<KnownClient> parsed = ParseKnownClients(c.bytes);
        EXPECT_EQ(parsed.items, c.clients);
        EXPECT_EQ(parsed.damagedLines, c.damaged);
    }
}

}  // namespace
}  // namespace vnt
