// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Protects stored secrets (passwords in settings files) with AES-256-GCM under a random key kept
// in a file readable only by its owner, created on first use. A protected value carries the
// prefix "vntenc1:" followed by Base64 of nonce, ciphertext and tag.
#include <filesystem>
#include <optional>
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
    // decrypted (key file missing, damaged or replaced, value damaged) gives nothing.
    std::optional<std::string> Unprotect(std::string_view stored) const;
    // Puts a fresh key in place of the key file, whatever it held (a damaged key file would
    // otherwise make every Protect fail). Values protected before cannot be read afterwards.
    // Throws std::runtime_error when the new key file cannot be written.
    void RenewKey() const;

  private:
    std::string LoadOrCreateKey() const;
    std::filesystem::path keyFile_;
};

}  // namespace vnt
