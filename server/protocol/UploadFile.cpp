// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/UploadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "server/service/FileContentCopy.h"
#include "server/service/FileFreshness.h"
#include "server/service/ReadOnlyRule.h"

namespace vnt {

namespace {

// Streams one upload into temp_ and hands it to the caller's Placement in Commit. The constructor,
// Write and Commit share failure_: once it is set, Write drops its bytes and Commit returns the
// text without calling the Placement. An empty temp_ implies a set failure_, so failure_ is tested
// before temp_ is used.
std::string ReasonOf(const std::system_error& error) {
    return error.code().message();
}

}  // namespace

UploadFile::UploadFile(std::filesystem::path target) : target_(std::move(target)) {
    try {
        temp_.emplace(target_, kUploadTempKind, 0666);
    } catch (const std::system_error& error) {
        failure_ = ReasonOf(error);
        return;
    }
    temp_->KeepModeAndOwnerOf(target_);
}

UploadFile::~UploadFile() = default;

void UploadFile::Write(std::string_view bytes) {
    while (!failure_ && !bytes.empty()) {
        const ssize_t written = ::write(temp_->Fd(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            Fail(errno);
            return;
        }
        // A write may take only part: if 600 of 1000 bytes went out, the loop goes on with the
        // last 400.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

std::optional<std::string> UploadFile::Commit(const Placement& place) {
    // A rename does not heed the target's own mode, so a read-only file is refused here; an
    // undetermined answer counts as writable.
    if (!failure_ && FileIsReadOnly(target_).value_or(false)) Fail(EACCES);
    if (failure_) return failure_;
    try {
        failure_ = place(*temp_);
    } catch (const std::system_error& error) {
        failure_ = ReasonOf(error);
    }
    return failure_;
}

std::filesystem::path UploadFile::TempPath() const {
    return temp_ ? temp_->Path() : std::filesystem::path();
}

void UploadFile::Fail(int error) {
    if (!failure_) failure_ = std::generic_category().message(error);
    temp_.reset();
}

}  // namespace vnt
