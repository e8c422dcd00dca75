// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/IniFile.h"

#include <cerrno>
#include <system_error>

#include "common/AsciiText.h"
#include "common/AtomicFile.h"

namespace vnt {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Lookups ignore ASCII case: names are indexed by their lower-case form.
std::string LookupName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// The size check keeps a lone quote character from counting as both ends of a pair.
bool IsQuotedPair(std::string_view value) {
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == '"' || value.front() == '\'');
}

// The value as a reader sees it: blanks around it and one enclosing pair of quotes dropped.
std::string ReadableValue(std::string_view stored) {
    std::string_view value = TrimBlanks(stored);
    if (IsQuotedPair(value)) value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The stored form that reads back as the value. A line break would end the line and could
// smuggle in keys of its own, and a NUL would make the file no text file at all, so each is
// stored as a blank; values that reading would alter (outer blanks, an enclosing pair of
// quotes) are put in double quotes.
std::string StoredValue(std::string_view value) {
    std::string stored(value);
    for (char& c : stored) {
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    }
    // Reading removes one pair, so a value that has its own quotes gets a second one: "x" is
    // stored as ""x"" and reads back with its quotes intact.
    if (TrimBlanks(stored).size() != stored.size() || IsQuotedPair(stored)) {
        stored = '"' + stored + '"';
    }
    return stored;
}

// The line must begin with '['. Without a ']' the search gives npos and the whole rest of the line
// is the name.
std::string_view SectionName(std::string_view line) {
    line.remove_prefix(1);
    return TrimBlanks(line.substr(0, line.find(']')));
}

// Checking the limit after each digit keeps the arithmetic from overflowing: with limits of at
// most 0xFFFFFFFF, the next step of times 16 plus 15 still fits in 64 bits.
std::optional<uint64_t> ParseDigits(std::string_view digits, unsigned base, uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        const char lower = AsciiLower(c);
        // Starting at base marks the character as no digit until a range matches. A letter gives
        // 10 or more, so decimal text refuses it by the same test.
        unsigned digit = base;
        if (lower >= '0' && lower <= '9') digit = static_cast<unsigned>(lower - '0');
        if (lower >= 'a' && lower <= 'f') digit = static_cast<unsigned>(lower - 'a' + 10);
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > limit) return std::nullopt;
    }
    return value;
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
    try {
        return Parse(ReadWholeFile(path));
    } catch (const std::system_error& error) {
        // Only a missing file counts as empty. Other errors go on to the caller, who could
        // otherwise save an empty INI over a file that exists but could not be read.
        if (error.code() == std::errc::no_such_file_or_directory) return IniFile{};
        throw;
    }
}

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    DecodedText decoded = DecodeText(bytes);
    ini.encoding_ = decoded.encoding;
    std::string_view rest = decoded.utf8;
    // Points into sections_, which may move its elements when a section is added. It is set anew
    // at every section line, the only place where the loop adds one.
    Section* current = nullptr;
    while (!rest.empty()) {
        const size_t lineEnd = rest.find('\n');
        std::string_view line = TrimControls(rest.substr(0, lineEnd));
        rest = lineEnd == std::string_view::npos ? std::string_view{} : rest.substr(lineEnd + 1);
        // Blank lines and comment lines are not stored, so Serialize does not write them back.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // A section name that comes up again, in whatever case, continues the first section,
            // so the keys of both end up together.
            current = &ini.SectionNamed(SectionName(line));
            continue;
        }
        const size_t equals = line.find('=');
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        // Keys outside any section are unreachable; of repeated keys the first one counts.
        if (equals == std::string_view::npos || current == nullptr || key.empty() ||
            current->Find(key) != nullptr) {
            continue;
        }
        // Only the first '=' separates, so a value may contain more of them. The text is kept as
        // it stands, quotes included, and ReadString strips it; entries nobody changes thus keep
        // their quotes when saved.
        current->Add(key, line.substr(equals + 1));
    }
    return ini;
}

// The pointer holds only until the next Add to this section, which may move the entries.
IniFile::Entry* IniFile::Section::Find(std::string_view key) {
    const auto found = index.find(LookupName(key));
    return found == index.end() ? nullptr : &entries[found->second];
}

const IniFile::Entry* IniFile::Section::Find(std::string_view key) const {
    // The cast only shares the lookup; the other overload changes nothing in the section.
    return const_cast<Section*>(this)->Find(key);
}

// The caller must have checked with Find that the key is new. For a repeated key emplace would
// keep the old position, and the second entry would be written out but never found. The position
// is taken before push_back, so it is that of the new entry.
void IniFile::Section::Add(std::string_view key, std::string_view storedValue) {
    index.emplace(LookupName(key), entries.size());
    entries.push_back({std::string(key), std::string(storedValue)});
}

IniFile::Section& IniFile::SectionNamed(std::string_view name) {
    // One emplace both looks up and registers the name: if it exists, the map stays as it is and
    // found leads to the old section, which keeps its first spelling. The returned reference holds
    // until another section is added.
    const auto [found, added] = sectionIndex_.emplace(LookupName(name), sections_.size());
    if (added) sections_.push_back({std::string(name), {}, {}});
    return sections_[found->second];
}

const IniFile::Entry* IniFile::Find(std::string_view section, std::string_view key) const {
    const auto found = sectionIndex_.find(LookupName(section));
    return found == sectionIndex_.end() ? nullptr : sections_[found->second].Find(key);
}

std::optional<std::string> IniFile::ReadString(std::string_view section,
                                               std::string_view key) const {
    const Entry* entry = Find(section, key);
    if (entry == nullptr) return std::nullopt;
    return ReadableValue(entry->value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    return ReadString(section, key).value_or(std::string(fallback));
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t fallback) const {
    const auto text = ReadString(section, key);
    // A missing key and a value that is no int32 both give the fallback.
    return text ? ParseIniInteger(*text).value_or(fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    const auto text = ReadString(section, key);
    const auto value = text ? ParseIniInteger(*text) : std::nullopt;
    return value ? *value != 0 : fallback;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& target = SectionNamed(section);
    // An existing entry is changed in place, so the key keeps its position and spelling.
    if (Entry* entry = target.Find(key)) {
        entry->value = StoredValue(value);
    } else {
        target.Add(key, StoredValue(value));
    }
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Serialize() const {
    std::string text;
    for (const Section& section : sections_) {
        // A blank line separates sections, with none before the first.
        if (!text.empty()) text += kLineEnd;
        text += "[" + section.name + "]";
        text += kLineEnd;
        for (const Entry& entry : section.entries) {
            text += entry.key + "=" + entry.value;
            text += kLineEnd;
        }
    }
    return text;
}

void IniFile::Save(const std::filesystem::path& path) const {
    WriteFileAtomically(path, EncodeText(Serialize(), encoding_));
}

// Hexadecimal values take 32 bits and wrap like a 32-bit register: "0xFFFFFFFF" is -1.
std::optional<int32_t> ParseIniInteger(std::string_view text) {
    text = TrimBlanks(text);
    const bool negative = text.starts_with('-');
    // One sign at most is taken off; in "+-5" the minus remains and fails as a digit.
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.starts_with("0x") || text.starts_with("0X")) {
        const auto magnitude = ParseDigits(text.substr(2), 16, 0xFFFFFFFFull);
        if (!magnitude) return std::nullopt;
        // The negation is done in unsigned 64-bit arithmetic and the cast keeps the low 32 bits:
        // "-0x1" becomes 0xFFFFFFFF, which is -1.
        const uint32_t bits = static_cast<uint32_t>(negative ? 0 - *magnitude : *magnitude);
        return static_cast<int32_t>(bits);
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Negating in 64 bits below avoids overflow for that value.
    const auto magnitude = ParseDigits(text, 10, negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (!magnitude) return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude)
                                         : static_cast<int64_t>(*magnitude));
}

}  // namespace vnt
