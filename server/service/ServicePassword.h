// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ServicePassword: the password workstations give (PASS), and its protected form in config.ini.
// The stored text is decrypted with the key file's key (SecretBox); a stored text that cannot be
// decrypted admits nobody until the administrator sets a new password, and is written back
// unchanged until then, so a key put back later still opens it.
//
// Owned by ServiceSettings. Thread-safe: TCP connection threads read it, the main loop sets and
// loads it; its own lock comes after every other lock of the service but the log's and the
// manager queue's. Failures to renew the key are logged; Protect failures throw to the save.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace vnt {

class SecretBox;
class ServerLog;

class ServicePassword {
  public:
    ServicePassword(const std::filesystem::path& keyFile, ServerLog& log);
    ~ServicePassword();
    ServicePassword(const ServicePassword&) = delete;
    ServicePassword& operator=(const ServicePassword&) = delete;

    std::string Text() const;
    // The administrator's new password; it also ends a password that cannot be decrypted.
    void Set(std::string password);
    // Counts the changes of the password by the administrator (any thread).
    uint64_t Version() const { return version_; }
    // The stored password could not be decrypted (key file missing, damaged or replaced): no
    // password given by a workstation is right until the administrator sets a new one.
    bool Unreadable() const;

    // The text config.ini holds; false when it cannot be decrypted.
    bool ApplyStored(const std::string& stored);
    // The text config.ini gets.
    std::string StoredText() const;

  private:
    std::unique_ptr<SecretBox> secrets_;
    ServerLog& log_;
    mutable std::mutex lock_;
    std::string password_;
    // The password's text in config.ini as the last load found it, while the password is
    // unchanged since; a save writes it back as it was.
    std::string stored_;
    bool unreadable_ = false;  // stored_ could not be decrypted
    std::atomic<uint64_t> version_{0};
};

}  // namespace vnt
