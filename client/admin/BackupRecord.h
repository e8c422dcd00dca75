#pragma once
// One backup of the phrase file as the server lists it in a "backup:" message: file name, size
// in bytes and last-write time (the server's date-time text), separated by ";". The name is
// the file's own and may hold ";" itself, so the two last fields are taken from the right.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vnt {

struct BackupRecord {
    std::string name;
    uint64_t size = 0;
    std::string time;

    bool operator==(const BackupRecord&) const = default;
};

// payload: the text after "backup:". Nothing when a field is missing or the size is no number.
std::optional<BackupRecord> ParseBackupRecord(std::string_view payload);

}  // namespace vnt
