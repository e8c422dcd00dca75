#pragma once
// When the phrase file counts as read-only, for its status and for storing an upload alike.
#include <filesystem>
#include <optional>

namespace vnt {

// Read-only stands for "this service cannot write it": no write permission bit at all (which
// binds even root), or no write access for the service's user. Status questions come all day,
// so the common case costs one stat(2). Nothing when the file does not exist.
std::optional<bool> FileIsReadOnly(const std::filesystem::path& file);

}  // namespace vnt
