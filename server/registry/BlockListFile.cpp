// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/registry/BlockListFile.h"

#include "common/TextFile.h"
#include "common/Utf.h"

namespace vnt {

namespace {

// Turns the bytes of a block list into IDs and back. ParseBlockList decodes the whole text first,
// then cuts it into lines and puts them in items or damagedLines, or skips them when empty. A
// damaged line does not stop the lines after it from being read.
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The server writes IDs as UTF-8; a UTF-16 file that does not decode shows U+FFFD instead.
bool LineIsDamaged(std::string_view line, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be) {
        return line.find(kReplacementUtf8) != std::string_view::npos;
    }
    return !IsValidUtf8(line);
}

}  // namespace

ParsedLines<std::string> ParseBlockList(std::string_view bytes) {
    const DecodedText decoded = DecodeText(bytes);
    const std::string& text = decoded.utf8;
    ParsedLines<std::string> parsed;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // Counted before the checks, so that empty and damaged lines advance it too and
        // damagedLines holds positions in the file, from 1.
        ++number;
        if (LineIsDamaged(line, decoded.encoding)) {
            parsed.damagedLines.push_back(number);
        } else if (!line.empty()) {
            parsed.items.emplace_back(line);
        }
        // In "A\r\nB" the first line ends at 1 and the next starts at 3; B ends at 4, the text's
        // size, so start becomes 5 and the loop stops.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return parsed;
}

std::string FormatBlockList(const std::vector<std::string>& ids) {
    std::string bytes;
    for (const std::string& id : ids) {
        bytes += id;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace vnt
