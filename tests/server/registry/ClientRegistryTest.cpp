// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "server/registry/ClientRegistry.h"
#include "server/registry/ClientText.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Drives the client registry through its public calls, from forming IDs to saving and loading its
// two files. Entries are kept sorted by an ID built from the names under the current rule, and
// callers address them by index, so an index holds only until an entry is added or removed. A
// connection is known by the address of its context, which is why a context that does nothing on
// disconnect is enough here. The tests build their own registries and share no state; those that
// touch files work in a temporary folder.
class NullContext : public ClientContext {
  public:
    void Disconnect() override {}
};

// The order is computer, group, user, while an ID puts the group first: {"PC", "WG", "Anna"}
// becomes WG\PC\Anna under rule 2.
struct Names {
    std::string comp, group, user;
};

using test::TempFolder;

// Binary mode keeps CR LF as stored, so line ends can be compared exactly. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is flushed and closed at the end of the statement, so the registry can load
// the file right after the call.
void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Returns what AddClient returns: the entry's index, or a negative code when the client is
// refused. By default the client is known but not connected and may write but not configure.
int Add(ClientRegistry& registry, const Names& n, ClientContext* context = nullptr,
        bool connected = false, bool canWrite = true, bool canConfig = false) {
    // AddClient takes the configuration right before the write right, the reverse of this helper.
    // Both are bool, so a swap would still compile.
    return registry.AddClient("10.0.0.1", "8.1.0", n.comp, n.group, n.user, context, canConfig,
                              canWrite, connected);
}

// Lists the IDs in index order, so comparing the result checks the sorting as well as the content.
std::vector<std::string> IDs(const ClientRegistry& registry) {
    std::vector<std::string> ids;
    for (int i = 0; i < registry.Count(); ++i) ids.push_back(registry.IDOf(i));
    return ids;
}

TEST(BuildClientIDTest, FormsTheIDByTheRule) {
    struct Case {
        int rule;
        Names names;
        std::string expected;
    };
    // Rule 0 uses the user alone, rule 1 group and user, rule 2 group, computer and user. An empty
    // part that the rule needs empties the whole ID, while one it does not use may be empty: {"",
    // "WG", "Anna"} gives WG\Anna under rule 1 but nothing under rule 2. Unknown rules such as 3
    // and -1 give an empty ID.
    const Case cases[] = {
        {0, {"PC", "WG", "Anna"}, "Anna"},   {0, {"", "", "Anna"}, "Anna"},
        {0, {"PC", "WG", ""}, ""},           {1, {"PC", "WG", "Anna"}, "WG\\Anna"},
        {1, {"", "WG", "Anna"}, "WG\\Anna"}, {1, {"PC", "", "Anna"}, ""},
        {1, {"PC", "WG", ""}, ""},           {2, {"PC", "WG", "Anna"}, "WG\\PC\\Anna"},
        {2, {"", "WG", "Anna"}, ""},         {2, {"PC", "", "Anna"}, ""},
        {2, {"PC", "WG", ""}, ""},           {3, {"PC", "WG", "Anna"}, ""},
        {-1, {"PC", "WG", "Anna"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + " -> " + c.expected);
        EXPECT_EQ(BuildClientID(c.rule, c.names.comp, c.names.group, c.names.user), c.expected);
    }
}

TEST(ClientRegistryTest, KeepsEntriesSortedByIDIgnoringCase) {
    ClientRegistry registry;
    registry.SetSameUsers(1);
    for (const char* user : {"delta", "Alpha", "charlie", "Bravo", "echo"}) {
        Add(registry, {"PC", "WG", user});
    }
    EXPECT_EQ(IDs(registry), (std::vector<std::string>{"WG\\Alpha", "WG\\Bravo", "WG\\charlie",
                                                       "WG\\delta", "WG\\echo"}));
    // Letter case is ignored in the group as well as the user. WG\Alpha and WG\Bravo sort before
    // it, hence index 2; an unknown or empty ID gives -1.
    EXPECT_EQ(registry.IndexOf("wg\\CHARLIE"), 2);
    EXPECT_EQ(registry.IndexOf("WG\\foxtrot"), -1);
    EXPECT_EQ(registry.IndexOf(""), -1);
}

TEST(ClientRegistryTest, BinarySearchFindsEveryEntryOfALargeRegistry) {
    ClientRegistry registry;
    // Rule 0 is needed because the entries below have no computer or group name, which would leave
    // their IDs empty under rules 1 and 2.
    registry.SetSameUsers(0);
    // The fixed seed gives the same names on every run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<std::string> users;
    for (int i = 0; i < 500; ++i) {
        std::string user = "u" + std::to_string(random() % 100000);
        if (random() % 2) std::transform(user.begin(), user.end(), user.begin(), ::toupper);
        // A number drawn twice reaches the entry that exists, so the list may name a user more
        // than once and the registry may hold fewer than 500 entries.
        if (Add(registry, {"", "", user}) >= 0) users.push_back(user);
    }
    for (int i = 1; i < registry.Count(); ++i) {
        // Strictly less, so this also shows that no two neighbours share an ID when case is
        // ignored.
        ASSERT_LT(CompareIDs(registry.IDOf(i - 1), registry.IDOf(i)), 0);
    }
    for (const std::string& user : users) ASSERT_GE(registry.IndexOf(user), 0) << user;
}

TEST(ClientRegistryTest, SameIDReachesTheSameEntryKeepingRightsAndFirstNames) {
    ClientRegistry registry;
    registry.SetSameUsers(1);
    NullContext first, second;
    const int index = Add(registry, {"PC1", "WG", "Anna"}, &first, true, true, true);
    ASSERT_EQ(index, 0);
    registry.Entry(index).CanWrite = false;  // the administrator withdrew the right
    registry.Entry(index).LastTick = 77;
    // Needed before the second registration, which would otherwise be refused because the ID is
    // still connected.
    registry.MarkDisconnected(index);

    // Under rule 1 the computer is not part of the ID, so wg\ANNA on PC2 is the same client as
    // WG\Anna on PC1.
    const int again =
        registry.AddClient("10.0.0.9", "8.2.0", "PC2", "wg", "ANNA", &second, true, true, true);
    ASSERT_EQ(again, index);
    const ClientEntry& entry = registry.Entry(again);
    // The computer name, address, version and context come from the new registration, while group
    // and user keep their first spelling.
    EXPECT_EQ(entry.CompName, "PC2");
    EXPECT_EQ(entry.WorkGroup, "WG");
    EXPECT_EQ(entry.Username, "Anna");
    // The call above asked for the write right, but the right stored in the entry wins. Otherwise
    // a client could regain a withdrawn right by reconnecting.
    EXPECT_FALSE(entry.CanWrite);
    EXPECT_TRUE(entry.CanConfig);
    EXPECT_TRUE(entry.Connected);
    EXPECT_EQ(entry.Context, &second);
    EXPECT_EQ(entry.IP, "10.0.0.9");
    EXPECT_EQ(entry.Version, "8.2.0");
    EXPECT_EQ(entry.LastTick, 77u);
    EXPECT_EQ(registry.Count(), 1);
}

TEST(ClientRegistryTest, RefusesConnectedAndBlockedIDsWithoutChange) {
    ClientRegistry registry;
    registry.SetSameUsers(0);
    NullContext first, second;
    ASSERT_EQ(Add(registry, {"PC1", "WG", "Anna"}, &first, true), 0);
    EXPECT_EQ(Add(registry, {"PC2", "WG", "anna"}, &second, true),
              ClientRegistry::kAlreadyConnected);
    // The refusal must come before any field is written: the entry still shows the first computer
    // and the first connection.
    EXPECT_EQ(registry.Entry(0).CompName, "PC1");
    EXPECT_EQ(registry.Entry(0).Context, &first);

    ASSERT_TRUE(registry.Block(0, true));
    // Force is needed because the entry is still connected. The block list holds the ID on its
    // own, so the ID stays blocked after its entry is gone.
    registry.Remove(0, true);
    EXPECT_TRUE(registry.IsBlocked("ANNA"));
    EXPECT_EQ(Add(registry, {"PC2", "WG", "Anna"}, &second, true), ClientRegistry::kBlocked);
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ClientRegistryTest, CutsTextsToTheirLimits) {
    ClientRegistry registry;
    registry.SetSameUsers(2);
    const std::string longName(300, 'n');
    // Called directly because the helper fixes address and version. The 17-character address is
    // cut to 15, the version to 11 and the computer name to 255.
    const int index = registry.AddClient("192.168.100.200.7", "8.1.0.12345678", longName, "WG",
                                         "Anna", nullptr, false, false, true);
    const ClientEntry& entry = registry.Entry(index);
    EXPECT_EQ(entry.CompName, std::string(255, 'n'));
    EXPECT_EQ(entry.IP, "192.168.100.200");
    EXPECT_EQ(entry.Version, "8.1.0.12345");

    // An IPv6 address written in full has 39 characters and must be kept whole, so the cut at 15
    // above must not apply to it.
    const std::string ipv6 = "fd00:1234:5678:9abc:def0:1234:5678:9abc";
    const int other =
        registry.AddClient(ipv6, "8.1.0", "PC", "WG", "Bob", nullptr, false, false, true);
    EXPECT_EQ(registry.Entry(other).IP, ipv6);
}

TEST(ClientRegistryTest, RemoveSparesConnectedEntriesUnlessForced) {
    // SetSameUsers is not called, so the registry works under its initial rule, which builds IDs
    // like rule 2: group, computer, user.
    ClientRegistry registry;
    NullContext context;
    Add(registry, {"PC", "WG", "Anna"}, &context, true);
    Add(registry, {"PC", "WG", "Bob"});
    registry.Remove(0, false);
    EXPECT_EQ(registry.Count(), 2);
    // Indexes outside the list are ignored even with force, so a caller holding a stale index
    // beyond the end does no harm.
    registry.Remove(5, true);
    registry.Remove(-1, true);
    EXPECT_EQ(registry.Count(), 2);
    registry.Remove(1, false);
    EXPECT_EQ(IDs(registry), std::vector<std::string>{"WG\\PC\\Anna"});
    registry.Remove(0, true);
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ClientRegistryTest, BlockAppendsInOrderWithoutDuplicateCheck) {
    ClientRegistry registry;
    Add(registry, {"PC", "WG", "Bob"});
    // Anna sorts before Bob although she is added later, so Bob is index 1 in the calls below.
    Add(registry, {"PC", "WG", "Anna"});
    EXPECT_TRUE(registry.Block(1, false));
    EXPECT_TRUE(registry.Block(0, false));
    EXPECT_TRUE(registry.Block(0, false));
    // Index 2 equals the count and names no entry: the call returns false and the list stays at
    // three.
    EXPECT_FALSE(registry.Block(2, false));
    ASSERT_EQ(registry.BlocksCount(), 3);
    // The block list keeps the order of blocking, not the sorted order, and Anna appears twice
    // because she was blocked twice.
    EXPECT_EQ(registry.BlockedID(0), "WG\\PC\\Bob");
    EXPECT_EQ(registry.BlockedID(1), "WG\\PC\\Anna");
    EXPECT_EQ(registry.BlockedID(2), "WG\\PC\\Anna");
    registry.ClearBlockList();
    EXPECT_EQ(registry.BlocksCount(), 0);
}

TEST(ClientRegistryTest, UnBlockReAddsTheNamePartsCountedFromTheEnd) {
    struct Case {
        int rule;
        std::string blocked;
        std::string unblockAs;
        Names expected;
        std::string expectedID;
    };
    const Case cases[] = {
        {0, "Anna", "ANNA", {"", "", "Anna"}, "Anna"},
        {1, "WG\\Anna", "wg\\anna", {"", "WG", "Anna"}, "WG\\Anna"},
        {2, "WG\\PC\\Anna", "WG\\PC\\Anna", {"PC", "WG", "Anna"}, "WG\\PC\\Anna"},
        {2, "X\\WG\\PC\\Anna", "X\\WG\\PC\\Anna", {"PC", "WG", "Anna"}, "WG\\PC\\Anna"},
        {1, "\\WG\\\\Anna\\", "\\WG\\\\Anna\\", {"", "WG", "Anna"}, "WG\\Anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        ClientRegistry registry;
        registry.SetSameUsers(c.rule);
        TempFolder folder;
        // Loading from a file puts IDs on the list that the current rule would not form, such as
        // one with four parts.
        WriteBytes(folder.Path() / "block.txt", c.blocked + "\r\n");
        registry.LoadBlockList(folder.Path() / "block.txt");

        // The two flags are the write and the configuration right of the re-added entry, in that
        // order, and the result is its index.
        const int index = registry.UnBlock(c.unblockAs, false, true);
        ASSERT_GE(index, 0);
        EXPECT_EQ(registry.BlocksCount(), 0);
        const ClientEntry& entry = registry.Entry(index);
        EXPECT_EQ(entry.CompName, c.expected.comp);
        EXPECT_EQ(entry.WorkGroup, c.expected.group);
        EXPECT_EQ(entry.Username, c.expected.user);
        EXPECT_EQ(registry.IDOf(index), c.expectedID);
        EXPECT_FALSE(entry.CanWrite);
        EXPECT_TRUE(entry.CanConfig);
        // An unblocked client has no connection yet, so context, address and version stay empty
        // until it registers.
        EXPECT_FALSE(entry.Connected);
        EXPECT_EQ(entry.Context, nullptr);
        EXPECT_EQ(entry.IP, "");
        EXPECT_EQ(entry.Version, "");
    }
}

TEST(ClientRegistryTest, UnBlockOfAnIDNotOnTheListDoesNothing) {
    ClientRegistry registry;
    Add(registry, {"PC", "WG", "Anna"});
    // Blocking leaves the entry in the registry, which is why the count below is still 1.
    registry.Block(0, false);
    EXPECT_EQ(registry.UnBlock("WG\\PC\\Bob", true, true), -1);
    EXPECT_EQ(registry.BlocksCount(), 1);
    EXPECT_EQ(registry.Count(), 1);
}

TEST(ClientRegistryTest, LookupByConnectionAndDisconnect) {
    ClientRegistry registry;
    NullContext a, b;
    // Sorting gives Anna 0, Bob 1 and Carl 2, whatever the order of these calls.
    Add(registry, {"PC", "WG", "Bob"}, &b, true);
    Add(registry, {"PC", "WG", "Anna"}, &a, true);
    Add(registry, {"PC", "WG", "Carl"});
    EXPECT_EQ(registry.IndexOf(&a), 0);
    EXPECT_EQ(registry.IndexOf(&b), 1);
    // A null connection matches an entry that has none, here Carl at index 2.
    EXPECT_EQ(registry.IndexOf(static_cast<const ClientContext*>(nullptr)), 2);
    EXPECT_EQ(registry.ConnectedCount(), 2);
    // Disconnecting detaches the entry but keeps it: the count stays 3, while the connected count
    // falls from 2 to 1.
    registry.MarkDisconnected(0);
    EXPECT_EQ(registry.IndexOf(&a), -1);
    EXPECT_FALSE(registry.Entry(0).Connected);
    EXPECT_EQ(registry.Count(), 3);
    EXPECT_EQ(registry.ConnectedCount(), 1);
}

TEST(ClientRegistryTest, ConnectedCountSkipsEntriesWithoutUserName) {
    ClientRegistry registry;
    registry.SetSameUsers(3);  // unknown rule: every ID is empty
    Add(registry, {"PC", "WG", ""}, nullptr, true);
    EXPECT_EQ(registry.ConnectedCount(), 0);
}

TEST(ClientRegistryTest, BlockListFileRoundTripRemovesBlockedEntriesNotConnected) {
    TempFolder folder;
    const fs::path file = folder.Path() / "block.txt";
    ClientRegistry registry;
    NullContext context;
    Add(registry, {"PC", "WG", "Anna"});
    Add(registry, {"PC", "WG", "Bob"}, &context, true);
    Add(registry, {"PC", "WG", "Carl"});
    registry.Block(0, false);
    registry.Block(1, false);
    registry.SaveBlockList(file);
    EXPECT_EQ(ReadBytes(file), "WG\\PC\\Anna\r\nWG\\PC\\Bob\r\n");

    // The second registry spells two names in another case. ANNA must still match the blocked Anna
    // and go; bob is blocked too but stays because he is connected, and Carl is not blocked.
    ClientRegistry loaded;
    Add(loaded, {"PC", "WG", "ANNA"});
    Add(loaded, {"PC", "WG", "bob"}, &context, true);
    Add(loaded, {"PC", "WG", "Carl"});
    loaded.LoadBlockList(file);
    EXPECT_EQ(loaded.BlocksCount(), 2);
    EXPECT_EQ(IDs(loaded), (std::vector<std::string>{"WG\\PC\\bob", "WG\\PC\\Carl"}));
}

TEST(ClientRegistryTest, MissingBlockListKeepsTheListAndUnreadableThrows) {
    TempFolder folder;
    ClientRegistry registry;
    Add(registry, {"PC", "WG", "Anna"});
    registry.Block(0, false);
    // A missing file is no error and leaves the blocked ID in place, so it must not be taken for
    // an empty list.
    registry.LoadBlockList(folder.Path() / "absent.txt");
    EXPECT_EQ(registry.BlocksCount(), 1);
    EXPECT_THROW(registry.LoadBlockList(folder.Path()), std::system_error);  // a folder
    // Saving does not create missing parent folders; the failure reaches the caller as an
    // exception.
    EXPECT_THROW(registry.SaveBlockList(folder.Path() / "no" / "block.txt"), std::system_error);
}

TEST(ClientRegistryTest, KnownClientsRoundTripKeepsRightsAndNamesOnly) {
    TempFolder folder;
    const fs::path file = folder.Path() / "clients.txt";
    ClientRegistry registry;
    NullContext context;
    // Anna may only write and Bob may only configure, so mixing up the two stored rights would
    // show.
    Add(registry, {"PC1", "WG", "Anna"}, &context, true, true, false);
    Add(registry, {"PC2", "WG", "Bob"}, nullptr, false, false, true);
    // Sets values that belong to the running session, so that finding them empty after loading
    // proves they are not stored.
    registry.Entry(0).LastTick = 5;
    registry.Entry(0).TimeSaved = "1h";
    registry.SaveKnownClients(file);

    ClientRegistry loaded;
    // Neither connected nor in the file, so loading must drop this entry instead of merging it.
    Add(loaded, {"X", "X", "Stale"});
    loaded.LoadKnownClients(file);
    ASSERT_EQ(IDs(loaded), (std::vector<std::string>{"WG\\PC1\\Anna", "WG\\PC2\\Bob"}));
    const ClientEntry& anna = loaded.Entry(0);
    EXPECT_TRUE(anna.CanWrite);
    EXPECT_FALSE(anna.CanConfig);
    EXPECT_FALSE(anna.Connected);
    EXPECT_EQ(anna.Context, nullptr);
    EXPECT_EQ(anna.LastTick, 0u);
    EXPECT_EQ(anna.TimeSaved, "");
    EXPECT_EQ(anna.IP, "");
    EXPECT_FALSE(loaded.Entry(1).CanWrite);
    EXPECT_TRUE(loaded.Entry(1).CanConfig);
}

TEST(ClientRegistryTest, ReloadKeepsConnectedClientsAttachedToTheirConnections) {
    TempFolder folder;
    const fs::path file = folder.Path() / "clients.txt";
    // A header line, then one client per line with tabs between the fields: the rights first, then
    // computer, group and user. The first field is the write right, 0 for Anna.
    WriteBytes(file,
               "VantorKnownClients 1\n"
               "0\t1\tPC1\tWG\tAnna\n"
               "1\t1\tPC3\tWG\tCarl\n");
    ClientRegistry registry;
    NullContext anna, bob;
    Add(registry, {"PC1", "WG", "Anna"}, &anna, true, true, true);
    Add(registry, {"PC2", "WG", "Bob"}, &bob, true, true, true);
    Add(registry, {"PC9", "WG", "Gone"});
    // An address that the file does not hold, so finding it after the load shows that the live
    // entry was kept and not rebuilt from the file.
    registry.Entry(registry.IndexOf("WG\\PC1\\Anna")).IP = "10.0.0.7";

    registry.LoadKnownClients(file);
    // Anna is connected and stored, Bob connected but not stored, Carl only stored. Gone is
    // neither and disappears.
    ASSERT_EQ(IDs(registry),
              (std::vector<std::string>{"WG\\PC1\\Anna", "WG\\PC2\\Bob", "WG\\PC3\\Carl"}));
    EXPECT_EQ(registry.IndexOf(&anna), 0);
    EXPECT_EQ(registry.IndexOf(&bob), 1);
    EXPECT_TRUE(registry.Entry(0).Connected);
    EXPECT_EQ(registry.Entry(0).IP, "10.0.0.7");
    EXPECT_FALSE(registry.Entry(0).CanWrite);  // the stored right wins
    EXPECT_FALSE(registry.Entry(2).Connected);
}

TEST(ClientRegistryTest, ConnectionsAreFoundThroughAddRemoveDisconnectAndRuleChanges) {
    ClientRegistry registry;
    NullContext a, b, c, unknown;
    Add(registry, {"PC1", "WG", "Anna"}, &a, true);
    Add(registry, {"PC2", "WG", "Bob"}, &b, true);
    Add(registry, {"PC3", "WG", "Carl"}, &c, true);
    Add(registry, {"PC9", "WG", "Zed"}, &a, true);  // a second ID on one connection
    // With two IDs on one connection, the lookup gives the greater one.
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&a)), "WG\\PC9\\Zed");
    EXPECT_EQ(registry.IndexOf(&unknown), -1);

    // Detaches only the entry at that index. The connection's other ID, Anna, then becomes the one
    // found.
    registry.MarkDisconnected(registry.IndexOf(&a));
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&a)), "WG\\PC1\\Anna");
    registry.Remove(registry.IndexOf(&b), true);
    EXPECT_EQ(registry.IndexOf(&b), -1);
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&c)), "WG\\PC3\\Carl");

    // Under another rule the list is out of order until it is reloaded; lookups still work.
    registry.SetSameUsers(0);
    // IDs are formed from the names when asked for, so under rule 0 the same entry now reads Carl
    // instead of WG\PC3\Carl.
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&c)), "Carl");
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&a)), "Anna");
    registry.MarkDisconnected(registry.IndexOf(&a));
    EXPECT_EQ(registry.IndexOf(&a), -1);
}

// One connection may register many IDs (each REGISTER adds one); every command and the
// disconnect find its last entry through the connection's own index, whatever the order the
// IDs came in and whoever else registers in between.
TEST(ClientRegistryTest, ManyIDsOnOneConnectionAreFoundGreatestFirstUntilAllAreDisconnected) {
    ClientRegistry registry;
    NullContext many, other;
    std::vector<std::string> users;
    // Starting at 1000 gives numbers of equal length, and the shuffle below makes the IDs arrive
    // out of order.
    for (int i = 0; i < 500; ++i) users.push_back("user" + std::to_string(1000 + i));
    std::shuffle(users.begin(), users.end(), std::mt19937(7));
    for (size_t i = 0; i < users.size(); ++i) {
        // Letter case differs from the sort order's: the index ignores it as the list does.
        const std::string user = i % 2 ? users[i] : "USER" + users[i].substr(4);
        ASSERT_GE(Add(registry, {"PC", "WG", user}, &many, true), 0);
        // Runs for i = 0, 50, up to 450, which gives the other connection ten IDs.
        if (i % 50 == 0) Add(registry, {"PC", "WG", "other" + std::to_string(i)}, &other, true);
    }
    std::vector<std::string> released;
    // Ends when the connection has no entry left. MarkDisconnected must really detach the entry,
    // or the same index would come back forever.
    for (int index; (index = registry.IndexOf(&many)) >= 0;) {
        released.push_back(registry.IDOf(index));
        registry.MarkDisconnected(index);
    }
    ASSERT_EQ(released.size(), users.size());
    EXPECT_TRUE(std::is_sorted(
        released.rbegin(), released.rend(),
        [](const std::string& a, const std::string& b) { return CompareIDs(a, b) < 0; }))
        << "the last entry (the greatest ID) first, as a walk from the end would find them";
    // IDs compare as text, so other50 comes after other450.
    EXPECT_EQ(registry.IDOf(registry.IndexOf(&other)), "WG\\PC\\other50")
        << "the other connection's greatest ID, untouched";
    EXPECT_EQ(registry.ConnectedCount(), 10);
}

TEST(ClientRegistryTest, RegistrationsOfNewIDsStopAtTheMaximumOthersGoOn) {
    ClientRegistry registry;
    registry.SetMaxCount(2);
    NullContext a, b, c;
    ASSERT_GE(Add(registry, {"PC", "WG", "Anna"}, &a, true), 0);
    ASSERT_GE(Add(registry, {"PC", "WG", "Bob"}, nullptr, false), 0);  // known, not connected
    struct Case {
        const char* name;
        // A function, not a result, so the registration runs when the loop reaches its step and
        // not while the table is built.
        std::function<int()> add;
        bool added;
    };
    const Case cases[] = {
        {"a new ID registering",
         [&] {
             return Add(registry, {"PC", "WG", "Carl"}, &c, true);
         },
         false},
        {"a known ID registering",
         [&] {
             return Add(registry, {"PC", "WG", "BOB"}, &b, true);
         },
         true},
        {"a connected ID again",
         [&] {
             return Add(registry, {"PC", "WG", "Anna"}, &c, true);
         },
         false},
    };
    // The steps share one registry and run in order. It already holds its two entries, so a known
    // ID may still connect, while a connected one is refused as before; neither changes the count.
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const int before = registry.Count();
        const int result = step.add();
        EXPECT_EQ(result >= 0, step.added) << result;
        EXPECT_EQ(registry.Count(), before);
    }
    EXPECT_EQ(Add(registry, {"PC", "WG", "Dora"}, &c, true), ClientRegistry::kFull);
    EXPECT_EQ(registry.IndexOf(&c), -1);
    // An administrator's unblock is not a registration: it re-adds the entry however full.
    registry.Block(registry.IndexOf("WG\\PC\\Anna"), true);
    // Frees one of the two places, and Eve takes it below. The registry is then full again when
    // Anna is unblocked, which brings it to three.
    registry.Remove(registry.IndexOf("WG\\PC\\Anna"), true);
    ASSERT_GE(Add(registry, {"PC", "WG", "Eve"}, nullptr, false), 0);
    EXPECT_GE(registry.UnBlock("WG\\PC\\Anna", true, false), 0);
    EXPECT_EQ(registry.Count(), 3);
}

// A connection keeps a hint to its entry; every change that moves entries or reassigns them
// must make the hint give way to a fresh lookup.
TEST(ClientRegistryTest, ConnectionHintsFollowEveryChangeThatMovesEntries) {
    TempFolder folder;
    ClientRegistry registry;
    NullContext anna, bob;
    RegistryHint annaHint, bobHint;
    // Compares the lookup with a hint against the plain one. The same two hints go through every
    // step, so one used before a change is tried again after it.
    const auto expectHintsAgree = [&](const std::string& after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(registry.IndexOf(&anna, annaHint), registry.IndexOf(&anna));
        EXPECT_EQ(registry.IndexOf(&bob, bobHint), registry.IndexOf(&bob));
    };
    expectHintsAgree("nothing registered");
    Add(registry, {"PC2", "WG", "Bob"}, &bob, true);
    expectHintsAgree("bob registered");
    Add(registry, {"PC1", "WG", "Anna"}, &anna, true);  // sorts before bob: bob moves
    expectHintsAgree("anna registered before bob");
    Add(registry, {"PC0", "WG", "Aaron"}, nullptr, false);
    expectHintsAgree("an entry added in front");
    // Blocking alone does not remove Aaron. Loading the saved list does, because he is not
    // connected, and Anna and Bob each move down by one.
    registry.Block(registry.IndexOf("WG\\PC0\\Aaron"), false);
    registry.SaveBlockList(folder / "block.txt");
    registry.LoadBlockList(folder / "block.txt");
    expectHintsAgree("a blocked entry removed");
    registry.UnBlock("WG\\PC0\\Aaron", true, false);
    expectHintsAgree("an entry unblocked");
    registry.SaveKnownClients(folder / "clients.txt");
    registry.LoadKnownClients(folder / "clients.txt");
    expectHintsAgree("reloaded");
    registry.SetSameUsers(0);
    expectHintsAgree("rule changed");
    registry.MarkDisconnected(registry.IndexOf(&anna));
    expectHintsAgree("anna disconnected");
    registry.Remove(registry.IndexOf(&bob), true);
    expectHintsAgree("bob removed");
    // Agreement alone would also hold if both lookups were wrong, so the result for a removed
    // entry is checked by value.
    EXPECT_EQ(registry.IndexOf(&bob, bobHint), -1);
}

TEST(ClientRegistryTest, KnownClientsAreSortedAndMadeUniqueUnderTheCurrentRule) {
    TempFolder folder;
    const fs::path file = folder.Path() / "clients.txt";
    // The lines are out of order, and under rule 1 the first and last are the same client: the
    // computer does not count and neither does case. Three lines therefore become two entries.
    WriteBytes(file,
               "VantorKnownClients 1\n"
               "1\t1\tPC2\tWG\tbob\n"
               "0\t0\tPC1\tWG\tAnna\n"
               "1\t0\tPC3\twg\tBOB\n");
    ClientRegistry registry;
    registry.SetSameUsers(1);
    registry.LoadKnownClients(file);
    ASSERT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.IDOf(0), "WG\\Anna");
    // Compared without case, so either spelling, bob or BOB, may be the one that is kept.
    EXPECT_EQ(CompareIDs(registry.IDOf(1), "WG\\BOB"), 0);
    EXPECT_EQ(registry.IndexOf("wg\\bob"), 1);
}

TEST(ClientRegistryTest, AMissingStoreGivesAnEmptyRegistryAnUnreadableOneChangesNothing) {
    TempFolder folder;
    ClientRegistry registry;
    Add(registry, {"PC", "WG", "Anna"});
    // The failure must come before the old entries are dropped, so Anna is still there afterwards.
    EXPECT_THROW(registry.LoadKnownClients(folder.Path()), std::system_error);  // a folder
    EXPECT_EQ(IDs(registry), std::vector<std::string>{"WG\\PC\\Anna"});
    // Unlike a missing block list, a missing client file empties the registry. The returned list
    // of damaged lines is empty too, as absence is not damage.
    EXPECT_TRUE(registry.LoadKnownClients(folder.Path() / "absent.txt").empty());
    EXPECT_EQ(registry.Count(), 0);
}

TEST(ClientRegistryTest, DamagedLinesAreReportedAndTheirNeighboursKeepTheirRights) {
    TempFolder folder;
    const fs::path clients = folder.Path() / "clients.txt";
    const fs::path blocks = folder.Path() / "block.txt";
    WriteBytes(clients,
               "VantorKnownClients 1\n"
               "1\t1\tPC1\tWG\n"
               "0\t0\tPC2\tWG\tBob\n"
               "1\t1\tPC3\tWG\tCarl\n");
    WriteBytes(blocks, "WG\\PC3\\Carl\r\n\xFF\r\n");
    ClientRegistry registry;
    // The clients are loaded first, so that loading the block list finds Carl's entry and removes
    // it.
    EXPECT_EQ(registry.LoadKnownClients(clients), std::vector<int>{2});
    EXPECT_EQ(registry.LoadBlockList(blocks), std::vector<int>{2});
    ASSERT_EQ(IDs(registry), std::vector<std::string>{"WG\\PC2\\Bob"});
    EXPECT_FALSE(registry.Entry(0).CanWrite);
    EXPECT_TRUE(registry.IsBlocked("WG\\PC3\\Carl"));
}

TEST(ClientRegistryTest, ClientListsAreWrittenForOwnerAndGroupWhateverTheUmask) {
    TempFolder folder;
    ClientRegistry registry;
    Add(registry, {"PC", "WG", "Anna"});
    registry.Block(0, false);
    // With a umask of 0 the system takes no permission bits away, so the mode found below is the
    // one the save itself sets. The umask belongs to the whole process and is put back right after
    // the two saves.
    const mode_t saved = ::umask(0);
    registry.SaveKnownClients(folder.Path() / "clients.txt");
    registry.SaveBlockList(folder.Path() / "block.txt");
    ::umask(saved);
    for (const char* name : {"clients.txt", "block.txt"}) {
        SCOPED_TRACE(name);
        // Exactly 0640: the owner reads and writes, the group reads, and others get nothing.
        EXPECT_EQ(fs::status(folder.Path() / name).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

}  // namespace
}  // namespace vnt
