#include "client/admin/BackupRecord.h"

#include <charconv>

namespace vnt {

std::optional<BackupRecord> ParseBackupRecord(std::string_view payload) {
    const size_t timeAt = payload.rfind(';');
    if (timeAt == std::string_view::npos || timeAt == 0) return std::nullopt;
    const size_t sizeAt = payload.rfind(';', timeAt - 1);
    if (sizeAt == std::string_view::npos || sizeAt == 0) return std::nullopt;
    const std::string_view size = payload.substr(sizeAt + 1, timeAt - sizeAt - 1);
    BackupRecord record;
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), record.size);
    if (error != std::errc() || end != size.data() + size.size() || size.empty())
        return std::nullopt;
    record.name = payload.substr(0, sizeAt);
    record.time = payload.substr(timeAt + 1);
    return record;
}

}  // namespace vnt
