// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading config.ini for the service. A settings file is small text; anything else in its place
// (a folder, a device, a file over the size limit, binary data) is refused with the reason
// instead of being read, so a load never waits on it or takes long, and a save never replaces
// it.
#include <cstddef>
#include <filesystem>

#include "common/IniFile.h"

namespace vnt {

inline constexpr size_t kConfigFileSizeLimit = 1024 * 1024;

// A missing file gives an empty INI. Throws std::system_error (with the OS reason) when the
// file cannot be opened or read, std::runtime_error when it is not a regular file of text
// within kConfigFileSizeLimit bytes.
IniFile ReadConfigFile(const std::filesystem::path& path);

}  // namespace vnt
