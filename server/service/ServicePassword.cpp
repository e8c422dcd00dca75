// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/service/ServicePassword.h"

#include <optional>
#include <utility>

#include "common/SecretBox.h"
#include "server/service/ServerLog.h"

namespace vnt {

ServicePassword::ServicePassword(const std::filesystem::path& keyFile, ServerLog& log)
    : secrets_(std::make_unique<SecretBox>(keyFile)), log_(log) {}

ServicePassword::~ServicePassword() = default;

std::string ServicePassword::Text() const {
    std::lock_guard guard(lock_);
    return password_;
}

void ServicePassword::Set(std::string password) {
    bool wasUnreadable = false;
    {
        std::lock_guard guard(lock_);
        if (password != password_) ++version_;
        password_ = std::move(password);
        stored_.clear();
        wasUnreadable = std::exchange(unreadable_, false);
    }
    if (!wasUnreadable) return;
    // The key that could not decrypt the old password may be damaged; the new one gets a
    // fresh key so that it can be stored.
    try {
        secrets_->RenewKey();
    } catch (const std::exception& e) {
        log_.WriteLog(std::string("Failed to renew the key file: ") + e.what(), LogKind::Error);
    }
}

bool ServicePassword::Unreadable() const {
    std::lock_guard guard(lock_);
    return unreadable_;
}

bool ServicePassword::ApplyStored(const std::string& stored) {
    const std::optional<std::string> password = secrets_->Unprotect(stored);
    std::lock_guard guard(lock_);
    password_ = password.value_or("");
    stored_ = stored;
    unreadable_ = !password;
    return password.has_value();
}

// A protected password that nobody changed is written back as it was read (whether or not it
// could be decrypted); a new or clear-text one is protected afresh.
std::string ServicePassword::StoredText() const {
    std::string password;
    {
        std::lock_guard guard(lock_);
        if (SecretBox::IsProtected(stored_)) return stored_;
        password = password_;
    }
    return password.empty() ? "" : secrets_->Protect(password);
}

}  // namespace vnt
