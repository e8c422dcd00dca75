/*
 * Splits a block list into IDs, one per line, and writes them back with CRLF ends, which the
 * reader accepts along with lone CR or LF.
 */
#include "BlockListFile.h"

#include "TextFile.h"

namespace vnt {

std::vector<std::string> ParseBlockList(std::string_view bytes) {
    const std::string text = DecodeText(bytes).utf8;
    std::vector<std::string> ids;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        // Blank lines give no ID.
        if (end > start) ids.push_back(text.substr(start, end - start));
        // At the end of the text the compare sees an empty string, so start passes the size and
        // the loop ends.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return ids;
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
