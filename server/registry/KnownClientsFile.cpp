// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/registry/KnownClientsFile.h"

#include <optional>

#include "common/Utf.h"

namespace vnt {

namespace {

// Turns known clients into lines of tab-separated fields and back. Writing escapes the characters
// that would break a line or field apart; reading splits at raw LFs and tabs first and unescapes
// each name afterwards, so an escaped separator cannot be mistaken for a real one. A line that
// fails any step yields no client, only its number in damagedLines, and parsing goes on with the
// next.
constexpr std::string_view kHeader = "VantorKnownClients 1";
constexpr size_t kFieldCount = 5;

// The backslash is doubled too; otherwise a name holding a backslash followed by t would be read
// back as a tab.
void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
}

// Reverses AppendEscaped. A backslash at the very end or before an unknown letter makes the whole
// field invalid instead of being kept as text.
std::optional<std::string> Unescape(std::string_view field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\':
                text += '\\';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

std::optional<bool> ParseFlag(std::string_view field) {
    if (field == "1") return true;
    if (field == "0") return false;
    return std::nullopt;
}

// One field more than there are tabs, so empty names still count: a line with two tabs in a row
// has an empty field between them. The views point into line and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::optional<KnownClient> ParseLine(std::string_view line) {
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != kFieldCount) return std::nullopt;
    const auto canWrite = ParseFlag(fields[0]);
    const auto canConfig = ParseFlag(fields[1]);
    auto compName = Unescape(fields[2]);
    auto workGroup = Unescape(fields[3]);
    auto userName = Unescape(fields[4]);
    if (!canWrite || !canConfig || !compName || !workGroup || !userName) return std::nullopt;
    for (const std::string* name : {&*compName, &*workGroup, &*userName}) {
        // Checked on the unescaped text, the form in which the name is handed on.
        if (!IsValidUtf8(*name)) return std::nullopt;
    }
    return KnownClient{*canWrite, *canConfig, std::move(*compName), std::move(*workGroup),
                       std::move(*userName)};
}

}  // namespace

std::string FormatKnownClients(const std::vector<KnownClient>& clients) {
    std::string bytes(kHeader);
    bytes += '\n';
    for (const KnownClient& client : clients) {
        bytes += client.canWrite ? "1\t" : "0\t";
        bytes += client.canConfig ? "1\t" : "0\t";
        AppendEscaped(bytes, client.compName);
        bytes += '\t';
        AppendEscaped(bytes, client.workGroup);
        bytes += '\t';
        AppendEscaped(bytes, client.userName);
        bytes += '\n';
    }
    return bytes;
}

// Empty input gives no clients and no damage.
ParsedLines<KnownClient> ParseKnownClients(std::string_view bytes) {
    ParsedLines<KnownClient> parsed;
    int number = 0;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        // Without a further LF, end is npos and substr takes all that is left.
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++number;
        // A raw CR is never written (names escape it): it is the line end of another system.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (number == 1) {
            if (line != kHeader) parsed.damagedLines.push_back(number);
            continue;
        }
        // The line was counted above, so the reported numbers stay those of the file.
        if (line.empty()) continue;
        // A store cut short lacks its final LF: its last line is not taken half.
        const bool complete = end != std::string_view::npos;
        if (auto client = ParseLine(line); client && complete) {
            parsed.items.push_back(std::move(*client));
        } else {
            parsed.damagedLines.push_back(number);
        }
    }
    return parsed;
}

}  // namespace vnt
