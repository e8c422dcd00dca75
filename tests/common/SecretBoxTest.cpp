// SPDX-License-Identifier: GPL-3.0-or-later
// Protected secrets: round trips, clear text passing through, other keys and damaged values
// giving nothing (not an empty text), a private key file that concurrent first uses agree on,
// and a renewed key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <thread>
#include <vector>

#include "common/Base64.h"
#include "common/SecretBox.h"
#include "tests/support/TempFolder.h"

namespace vnt {
namespace {

namespace fs = std::filesystem;

// Protects texts with a SecretBox, changes the stored value or the key file, and checks what
// Unprotect still opens. A box is tied to the path of its key file: the first Protect creates the
// key there, while Unprotect never creates one. Boxes on the same path therefore open each other's
// values, and boxes on different paths do not. RenewKey puts a new key in place, after which older
// values give nothing. ModeOf supplies the permission bits for the checks on the key file and its
// folders.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(SecretBox, ProtectedValuesRoundTrip) {
    test::TempFolder folder;
    const SecretBox box(folder / "key");
    for (const std::string& clear :
         std::vector<std::string>{"", "secret", "p\xC3\xA4ss w\xC3\xB6rd", std::string(1000, 'x'),
                                  std::string("nul\0inside", 10)}) {
        SCOPED_TRACE(clear.size());
        const std::string stored = box.Protect(clear);
        EXPECT_TRUE(SecretBox::IsProtected(stored));
        EXPECT_TRUE(stored.starts_with("vntenc1:"));
        // An empty text is found at position 0 of anything, so the search would prove nothing for
        // it.
        if (!clear.empty()) {
            EXPECT_EQ(stored.find(clear), std::string::npos);
        }
        EXPECT_EQ(box.Unprotect(stored), clear);
        EXPECT_NE(box.Protect(clear), stored);  // a fresh nonce every time
    }
}

TEST(SecretBox, StoredFormIsPrefixAndBase64OfNonceCipherTextAndTag) {
    test::TempFolder folder;
    const std::string stored = SecretBox(folder / "key").Protect("12345");
    // The prefix "vntenc1:" is 8 characters long; the rest must be Base64.
    const auto sealed = DecodeBase64Strict(std::string_view(stored).substr(8));
    ASSERT_TRUE(sealed.has_value());
    // The cipher text is as long as the clear text: 12 bytes of nonce, 5 of text and 16 of tag
    // make 33.
    EXPECT_EQ(sealed->size(), 12u + 5u + 16u);
}

TEST(SecretBox, ClearTextPassesThrough) {
    test::TempFolder folder;
    const SecretBox box(folder / "key");
    // The prefix must match exactly. Another digit, a leading blank or capitals make the value
    // clear text, which is returned unchanged.
    for (const std::string clear : {"", "plain", "vntenc0:abc", " vntenc1:x", "VNTENC1:abc"}) {
        SCOPED_TRACE(clear);
        EXPECT_FALSE(SecretBox::IsProtected(clear));
        EXPECT_EQ(box.Unprotect(clear), clear);
    }
    EXPECT_FALSE(fs::exists(folder / "key"));  // reading clear text needs no key
}

TEST(SecretBox, OtherKeysAndDamagedValuesGiveNothing) {
    test::TempFolder folder;
    const SecretBox box(folder / "key");
    const std::string stored = box.Protect("secret");
    std::string flipped = stored;
    // Index 20 lies behind the 8 characters of the prefix, inside the nonce. Choosing between A
    // and B makes sure that the character changes and the text stays valid Base64.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    // A nonce and a tag need 28 bytes, so 27 are one too few, while 40 are long enough but carry
    // no matching tag.
    const std::string cases[] = {flipped,
                                 stored.substr(0, stored.size() - 4),
                                 "vntenc1:",
                                 "vntenc1:!!!!",
                                 "vntenc1:" + EncodeBase64(std::string(27, 'x'), false),
                                 "vntenc1:" + EncodeBase64(std::string(40, 'x'), false)};
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged);
        EXPECT_EQ(box.Unprotect(damaged), std::nullopt);
    }
    const SecretBox other(folder / "other-key");
    // Without this call the other box would have no key, and the next check would only repeat the
    // case of the missing key file below.
    other.Protect("x");  // creates a key of its own
    EXPECT_EQ(other.Unprotect(stored), std::nullopt);
    EXPECT_EQ(SecretBox(folder / "never-created").Unprotect(stored), std::nullopt);
    EXPECT_FALSE(fs::exists(folder / "never-created"));
}

TEST(SecretBox, KeyFileIsPrivateAndItsFoldersAreCreated) {
    test::TempFolder folder;
    const fs::path keyFile = folder / "a" / "b" / "secret.key";
    SecretBox(keyFile).Protect("x");
    EXPECT_EQ(fs::file_size(keyFile), 32u);
    EXPECT_EQ(ModeOf(keyFile), 0600u);
    EXPECT_EQ(ModeOf(folder / "a"), 0700u);
    EXPECT_EQ(ModeOf(folder / "a" / "b"), 0700u);
    // One entry means that creating the key left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFile.parent_path()), {}), 1);
}

TEST(SecretBox, DamagedKeyFileFailsProtectAndGivesNothingOnUnprotect) {
    test::TempFolder folder;
    const std::string stored = SecretBox(folder / "key").Protect("secret");
    // Half of the 32 bytes remain. Protect must throw rather than put a new key over the damaged
    // one, and Unprotect reports the same state as nullopt.
    fs::resize_file(folder / "key", 16);
    EXPECT_THROW(SecretBox(folder / "key").Protect("x"), std::runtime_error);
    EXPECT_EQ(SecretBox(folder / "key").Unprotect(stored), std::nullopt);
}

TEST(SecretBox, RenewedKeyIsPrivateProtectsAgainAndNoLongerOpensOldValues) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(const fs::path& keyFile);
    };
    const Case cases[] = {
        {"intact", [](const fs::path&) {}},
        {"damaged", [](const fs::path& keyFile) { fs::resize_file(keyFile, 16); }},
        {"missing", [](const fs::path& keyFile) { fs::remove(keyFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const fs::path keyFile = folder / "secret.key";
        const SecretBox box(keyFile);
        const std::string old = box.Protect("old secret");
        // The damage comes after the first Protect, so the old value was valid under the former
        // key in each case.
        c.damage(keyFile);
        box.RenewKey();
        EXPECT_EQ(fs::file_size(keyFile), 32u);
        EXPECT_EQ(ModeOf(keyFile), 0600u);
        // The same box object is used throughout, so a key it had kept from before RenewKey would
        // still open the old value and fail here.
        EXPECT_EQ(box.Unprotect(old), std::nullopt);
        EXPECT_EQ(box.Unprotect(box.Protect("new secret")), "new secret");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
    }
}

TEST(SecretBox, ConcurrentFirstUsesAgreeOnOneKey) {
    test::TempFolder folder;
    const fs::path keyFile = folder / "key";
    // The vector has its full size before the threads start. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<std::string> stored(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < stored.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] { stored[i] = SecretBox(keyFile).Protect(std::to_string(i)); });
    }
    // The results may be read only after all threads have ended, and destroying a thread that was
    // not joined would end the program.
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < stored.size(); ++i) {
        // A thread that had used a key of its own instead of the one left in the file would give
        // nullopt here.
        EXPECT_EQ(SecretBox(keyFile).Unprotect(stored[i]), std::to_string(i));
    }
}

}  // namespace
}  // namespace vnt
