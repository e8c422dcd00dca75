#pragma once
// Protects stored secrets (passwords in settings files) with AES-256-GCM under a random key kept
// in a file readable only by its owner, created on first use. A protected value carries the
// prefix "vntenc1:" followed by Base64 of nonce, ciphertext and tag.
#include <filesystem>
#include <string>
#include <string_view>

namespace vnt {

class SecretBox {
  public:
    explicit SecretBox(std::filesystem::path keyFile);

    static bool IsProtected(std::string_view stored);
    // Throws std::runtime_error when the key file cannot be read or created.
    std::string Protect(std::string_view clearText) const;
    // A value without the prefix is clear text and comes back unchanged; one that cannot be
    // decrypted (other key, damaged) gives an empty string.
    std::string Unprotect(std::string_view stored) const;

  private:
    std::string LoadOrCreateKey() const;
    std::filesystem::path keyFile_;
};

}  // namespace vnt
