// SPDX-License-Identifier: GPL-3.0-or-later
#include "client/admin/ClientRecord.h"

#include <algorithm>
#include <optional>

#include "wire/DecimalText.h"

namespace vnt {
namespace {

// A one-character flag: its digit's value is non-zero; otherwise the fallback.
bool FlagOf(char c, bool fallback) {
    if (c < '0' || c > '9') return fallback;
    return c != '0';
}

bool NumberFlag(std::string_view text, bool fallback) {
    std::optional<int32_t> value = ParseDecimal(text);
    return value ? *value != 0 : fallback;
}

// Takes the text before the next ";" and removes it with its ";"; nothing when no ";" is left.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    std::string_view field = rest.substr(0, semicolon);
    rest.remove_prefix(semicolon + 1);
    return field;
}

// A missing field leaves the target as it was, whereas TakeFlag sets its target to false.
void TakeText(std::string_view& rest, std::string& target) {
    if (std::optional<std::string_view> field = TakeField(rest)) target = *field;
}

void TakeFlag(std::string_view& rest, bool& target) {
    std::optional<std::string_view> field = TakeField(rest);
    target = field ? NumberFlag(*field, false) : false;
}

}  // namespace

// Reads the fields from left to right and accepts a record that stops early. From the ID on, a
// field counts only when a ";" closes it, so an unclosed last field is treated as missing.
// "IP;1;0;X;" gives CanWrite true, CanConfig false and the ID "X".
ClientRecord ParseClientRecord(std::string_view payload) {
    ClientRecord record;
    size_t first = payload.find(';');
    if (first == std::string_view::npos) {
        record.IP = payload;
        return record;
    }
    record.IP = payload.substr(0, first);
    std::string_view rest = payload.substr(first + 1);
    if (!rest.empty()) {
        // A character that is no digit grants the right, as the fallback is true; the same holds
        // for CanConfig below.
        record.CanWrite = FlagOf(rest.front(), true);
        rest.remove_prefix(1);
    }
    if (size_t next = rest.find(';'); next != std::string_view::npos) {
        record.CanConfig = next + 1 < rest.size() ? FlagOf(rest[next + 1], true) : true;
        // Skips the separator, the one-character flag and its separator, so ";0;X;" becomes "X;".
        // The minimum matters for a shortened record, as a view must not be cut by more than its
        // length.
        rest.remove_prefix(std::min<size_t>(3, rest.size()));
    }
    TakeText(rest, record.ID);
    std::string reserved;
    // Read only to step over this field; without it Version and everything after it would shift by
    // one.
    TakeText(rest, reserved);
    TakeText(rest, record.Version);
    TakeText(rest, record.TimeSaved);
    TakeText(rest, record.MoneySaved);
    TakeFlag(rest, record.Connected);
    TakeFlag(rest, record.Blocked);
    return record;
}

// Splits at the last ";", so the text before it may hold more of them: "a;b;1" gives "a;b" and
// true. The flag must be exactly one "0" or "1"; "01" or an empty flag yields nothing.
std::optional<FileFreshness> ParseFileFreshness(std::string_view payload) {
    const size_t at = payload.rfind(';');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view flag = payload.substr(at + 1);
    if (flag != "0" && flag != "1") return std::nullopt;
    return FileFreshness{std::string(payload.substr(0, at)), flag == "1"};
}

}  // namespace vnt
