// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI file in memory: sections and keys keep the order of their first appearance, lookups
// ignore ASCII case and take constant time, so reading a file is linear in its size. Values
// read with surrounding blanks and one enclosing pair of quotes dropped. Integers are decimal or
// "0x" hexadecimal; anything else counts as missing. Booleans are written "1"/"0" and read as any
// non-zero integer. The file's coding (UTF-8, or UTF-16 when it begins with that byte-order mark)
// is kept when it is saved.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/TextFile.h"

namespace vnt {

class IniFile {
  public:
    // A missing file gives an empty INI; an unreadable one throws std::system_error.
    static IniFile Load(const std::filesystem::path& path);
    static IniFile Parse(std::string_view bytes);

    std::optional<std::string> ReadString(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    std::string Serialize() const;
    // Atomic replacement; throws std::system_error on failure, leaving the old file.
    void Save(const std::filesystem::path& path) const;

  private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index;  // lower-case key -> entries
        Entry* Find(std::string_view key);
        const Entry* Find(std::string_view key) const;
        void Add(std::string_view key, std::string_view storedValue);
    };
    Section& SectionNamed(std::string_view name);  // created at the end when missing
    const Entry* Find(std::string_view section, std::string_view key) const;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> sectionIndex_;  // lower-case name -> sections_
    TextEncoding encoding_ = TextEncoding::Utf8;
};

// Parses a whole decimal or "0x" hexadecimal int32 (surrounding blanks allowed); hexadecimal
// values take 32 bits and wrap like a register, so "0xFFFFFFFF" is -1.
std::optional<int32_t> ParseIniInteger(std::string_view text);

}  // namespace vnt
