// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SecretBox.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/AtomicFile.h"
#include "common/Base64.h"

namespace vnt {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "vntenc1:";
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) throw std::runtime_error("cannot create a cipher context");
    return context;
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

// Creates the missing folders of the path for the owner alone.
void CreatePrivateFolders(const fs::path& folder) {
    // Parents are made first, and the recursion ends at an existing folder or at the empty parent
    // of a relative path. EEXIST is accepted because another process may create the folder between
    // the check and mkdir.
    if (folder.empty() || fs::exists(folder)) return;
    CreatePrivateFolders(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create the key folder " + folder.string() + ": " +
                                 std::generic_category().message(errno));
    }
}

// Nothing is returned only when the file is missing. An unreadable file or one of the wrong size
// throws, so LoadOrCreateKey does not go on to make a new key in its place.
std::optional<std::string> ReadKeyFile(const fs::path& keyFile) {
    std::string key;
    try {
        key = ReadWholeFile(keyFile);
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw std::runtime_error(std::string("cannot read the key file: ") + error.what());
    }
    if (key.size() != kKeySize) throw std::runtime_error("damaged key file " + keyFile.string());
    return key;
}

enum class KeyPlacement { KeepExisting, Replace };

// Writes a fresh key completely into a private file first and then puts it under the key
// file's name. Kept, the link fails if the name exists: two processes starting at once thus
// never use two different keys. Either way nobody reads a half-written key file.
void WriteNewKeyFile(const fs::path& keyFile, KeyPlacement placement) {
    std::string key(kKeySize, '\0');
    if (RAND_bytes(Bytes(key), static_cast<int>(key.size())) != 1) {
        throw std::runtime_error("no random bytes for a new key");
    }
    // The process ID keeps processes apart and the counter keeps calls within one process apart,
    // so two writers running at once do not share a temporary file.
    static std::atomic<unsigned> counter{0};
    const fs::path temp = keyFile.string() + ".new-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter.fetch_add(1));
    ::unlink(temp.c_str());  // the name is this process's own: a file there is a stale leftover
    // O_EXCL makes the call create the file or fail, so the key is never written into an existing
    // file; mode 0600 leaves it to the owner.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A short write counts as failure. The data is flushed before the file gets its final name, so
    // that a crash should not leave that name on missing content.
    const bool written =
        fd >= 0 && ::write(fd, key.data(), key.size()) == ssize_t(kKeySize) && ::fsync(fd) == 0;
    // Saved at once, because close and the calls after it may overwrite errno.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    // With KeepExisting, EEXIST counts as success: another process was first and its key stands.
    // The key generated here is then discarded with the temporary file.
    const bool placed =
        written && (placement == KeyPlacement::Replace
                        ? ::rename(temp.c_str(), keyFile.c_str()) == 0
                        : (::link(temp.c_str(), keyFile.c_str()) == 0 || errno == EEXIST));
    const int placeError = errno;
    ::unlink(temp.c_str());
    if (!placed) {
        // If writing failed, nothing was placed and the earlier error is the one to report.
        throw std::runtime_error("cannot create the key file " + keyFile.string() + ": " +
                                 std::generic_category().message(written ? placeError : error));
    }
}

}  // namespace

SecretBox::SecretBox(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

bool SecretBox::IsProtected(std::string_view stored) {
    return stored.starts_with(kPrefix);
}

// The key is read back from the file after creation instead of being taken from the writer, since
// a competing process may have placed its own first.
std::string SecretBox::LoadOrCreateKey() const {
    if (auto key = ReadKeyFile(keyFile_)) return *key;
    CreatePrivateFolders(keyFile_.parent_path());
    WriteNewKeyFile(keyFile_, KeyPlacement::KeepExisting);
    if (auto key = ReadKeyFile(keyFile_)) return *key;
    throw std::runtime_error("the key file " + keyFile_.string() + " vanished");
}

// Replaces the key without touching stored texts: whatever was sealed under the old key makes
// Unprotect return nothing from then on.
void SecretBox::RenewKey() const {
    CreatePrivateFolders(keyFile_.parent_path());
    WriteNewKeyFile(keyFile_, KeyPlacement::Replace);
}

std::string SecretBox::Protect(std::string_view clearText) const {
    const std::string key = LoadOrCreateKey();
    // One buffer holds nonce, cipher text and tag in this order, and Unprotect cuts it at the same
    // places. GCM keeps the text's length, so 5 bytes of text take 12 + 5 + 16 = 33 bytes before
    // Base64.
    std::string sealed(kNonceSize + clearText.size() + kTagSize, '\0');
    unsigned char* nonce = Bytes(sealed);
    unsigned char* cipherText = nonce + kNonceSize;
    unsigned char* tag = cipherText + clearText.size();
    // Each call needs a fresh nonce, because GCM loses its protection when one repeats under the
    // same key. Equal texts therefore give different stored forms.
    if (RAND_bytes(nonce, kNonceSize) != 1) throw std::runtime_error("no random bytes for a nonce");

    const CipherContext context = NewContext();
    int length = 0;
    // The chain stops at the first step that fails. The tag can be fetched only after the final
    // step, so the order matters.
    const bool ok =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(key), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), cipherText, &length, Bytes(clearText),
                          static_cast<int>(clearText.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    if (!ok) throw std::runtime_error("encryption failed");
    return std::string(kPrefix) + EncodeBase64(sealed, false);
}

std::optional<std::string> SecretBox::Unprotect(std::string_view stored) const {
    // Text without the prefix is returned as it stands, so values stored in the clear can still be
    // read.
    if (!IsProtected(stored)) return std::string(stored);
    const auto sealed = DecodeBase64Strict(stored.substr(kPrefix.size()));
    // The shortest valid form is 28 bytes, the nonce and tag of an empty text. This check also
    // keeps the size subtractions below from wrapping.
    if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;
    std::optional<std::string> key;
    try {
        // Only reads the key and never creates one, since a new key could not open an existing
        // text. A damaged or unreadable key file gives no value here, whereas Protect throws.
        key = ReadKeyFile(keyFile_);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    if (!key) return std::nullopt;

    const std::string_view all(*sealed);
    const std::string_view nonce = all.substr(0, kNonceSize);
    const std::string_view cipherText = all.substr(kNonceSize, all.size() - kNonceSize - kTagSize);
    // Copied because the OpenSSL control call takes a pointer to writable memory.
    std::string tag(all.substr(all.size() - kTagSize));
    std::string clearText(cipherText.size(), '\0');
    const CipherContext context = NewContext();
    int length = 0;
    // The tag has to be set before the final step, which compares it. Until that step succeeds
    // clearText holds unverified bytes, so it is returned only when the whole chain has passed; a
    // wrong key or a changed byte gives no value.
    const bool ok =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(nonce)) ==
            1 &&
        EVP_DecryptUpdate(context.get(), Bytes(clearText), &length, Bytes(cipherText),
                          static_cast<int>(cipherText.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), Bytes(clearText) + length, &length) == 1;
    if (!ok) return std::nullopt;
    return clearText;
}

}  // namespace vnt
