// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stores one upload: the content goes to a new temporary file beside the phrase file and, once
// all of it arrived, is flushed to disk and renamed over the phrase file, so the phrase file is
// always either the old or the whole new content. A failure on the way (no temporary file, a
// full disk) is remembered and later content is dropped, so the sender's payload can still be
// read to its end; the temporary file is removed unless the upload was put in place. One left
// behind by a server that was killed is named ".<phrase file name>.upload-<pid>-<n>" and is
// removed at the next start (RemoveStaleTempFiles with kUploadTempKind).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/TempFileBeside.h"

namespace vnt {

class UploadFile {
  public:
    explicit UploadFile(std::filesystem::path target);
    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    void Write(std::string_view bytes);
    // Puts the whole content in place through a caller that may still refuse it; the failure
    // text of that caller or of an earlier step, nothing once the content is in place.
    using Placement = std::function<std::optional<std::string>(TempFileBeside& content)>;
    std::optional<std::string> Commit(const Placement& place);

    // Empty once the upload failed.
    std::filesystem::path TempPath() const;

  private:
    void Fail(int error);

    std::filesystem::path target_;
    std::optional<TempFileBeside> temp_;
    std::optional<std::string> failure_;
};

}  // namespace vnt
