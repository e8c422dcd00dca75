// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A downloaded copy on its way into place: a TempFileBeside of kind "download" beside the local
// file, put in place only when the whole download arrived, so a reader never sees half a file.
// The temporary file is made with the first bytes (or at Commit, for an empty file) and
// removed unless committed. Errors throw std::system_error.
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/TempFileBeside.h"

namespace vnt::client {

class LocalFileReplacement {
  public:
    explicit LocalFileReplacement(std::filesystem::path target);
    LocalFileReplacement(const LocalFileReplacement&) = delete;
    LocalFileReplacement& operator=(const LocalFileReplacement&) = delete;

    void Write(std::string_view bytes);
    void Commit();

  private:
    TempFileBeside& Temp();

    std::filesystem::path target_;
    std::optional<TempFileBeside> temp_;
};

}  // namespace vnt::client
