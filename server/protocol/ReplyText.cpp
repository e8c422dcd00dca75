// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/ReplyText.h"

#include <algorithm>

#include "server/protocol/CommandTable.h"
#include "server/protocol/ProtocolText.h"
#include "server/protocol/UsAscii.h"
#include "server/registry/ClientText.h"

namespace vnt {

namespace {

// CR LF, a lone CR and a lone LF each end a line. The result is never empty: empty text gives one
// empty line, and "a\r\n" gives "a" and "".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of("\r\n", start);
        // Without a further break `end` is npos, so the count exceeds what is left and substr cuts
        // it to the rest of the text.
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return lines;
        // CR LF is skipped as a pair, or its LF would add an empty line. `start` may now equal the
        // text's size, which substr still accepts.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

}  // namespace

std::string_view GenericReplyText(int code) {
    // Integer division picks the hundred: 404 / 100 is 4, "Permanent Error".
    switch (code / 100) {
        case 1:
            return "Information";
        case 2:
            return "Ok";
        case 3:
            return "Temporary Error";
        case 4:
            return "Permanent Error";
        case 5:
            return "Unknown Internal Error";
        default:
            return {};
    }
}

std::string FormatReply(int code, std::string_view text) {
    // For a code such as 600 the text stays empty, and the reply is "600 " with CR LF.
    if (text.empty()) text = GenericReplyText(code);
    return FormatReplyLines(code, SplitLines(text));
}

std::string FormatReplyLines(int code, const std::vector<std::string>& lines) {
    const std::string number = std::to_string(code);
    // Only a direct caller's empty list gets here, as SplitLines returns at least one line.
    if (lines.empty()) return number + " " + std::string(GenericReplyText(code)) + "\r\n";
    std::string reply;
    for (size_t i = 0; i < lines.size(); ++i) {
        reply += number;
        reply += i + 1 < lines.size() ? '-' : ' ';
        reply += EncodeUsAscii(lines[i]);
        reply += "\r\n";
    }
    return reply;
}

std::string FormatDataLine(std::string_view text) {
    return EncodeUsAscii(text) + "\r\n";
}

std::string FormatUnknownCommand(std::string_view line) {
    // The received line is passed as one element, not through SplitLines, so the reply keeps two
    // entries.
    return FormatReplyLines(tcp::kUnknownCommand,
                            {std::string(tcp::kUnknownCommandText), std::string(line)});
}

std::string FormatHelp() {
    std::vector<std::string_view> words;
    for (const CommandSpec& spec : CommandTable()) words.push_back(spec.word);
    // Words that CompareIDs finds equal keep their table order.
    std::stable_sort(words.begin(), words.end(),
                     [](std::string_view a, std::string_view b) { return CompareIDs(a, b) < 0; });
    // A listing line that begins with the end marker's dot is sent with the dot doubled.
    // Appended rather than "." + text: GCC 12 misreads that concatenation as overlapping copies.
    const auto listingLine = [](std::string_view text) {
        std::string line = text.starts_with('.') ? "." : "";
        line += text;
        return FormatDataLine(line);
    };
    std::string listing = FormatReply(tcp::kHelpFollows, tcp::kHelpFollowsText);
    for (const std::string_view word : words) {
        listing += listingLine(word);
        if (word == tcp::kHelpWord)
            listing += listingLine("  " + std::string(tcp::kHelpDescription));
        listing += "\r\n";
    }
    // The end marker is appended directly, since listingLine would double its dot.
    return listing + ".\r\n";
}

}  // namespace vnt
