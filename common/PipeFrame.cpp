// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/PipeFrame.h"

#include <algorithm>

#include "common/AsciiText.h"
#include "common/Base64Text.h"
#include "common/PipeKey.h"
#include "common/TextScrambler.h"
#include "common/Utf.h"

namespace vnt {

namespace {

constexpr char kQuote = '"';
constexpr char kLineFeed = '\n';

// The text between the opening quote and the next single quote; a doubled quote inside stands
// for one. Without a closing quote the text runs to the end.
std::string QuotedContent(std::string_view piece) {
    std::string content;
    for (size_t i = 1; i < piece.size(); ++i) {
        if (piece[i] == kQuote) {
            // A quote followed by another is skipped and the second one is kept; a single or final
            // quote ends the content. So "a""b" yields a"b.
            if (i + 1 >= piece.size() || piece[i + 1] != kQuote) break;
            ++i;
        }
        content += piece[i];
    }
    return content;
}

}  // namespace

std::string EncodePipeFrame(std::string_view message) {
    const std::string encoded = Base64EncodeText(ScrambleText(message, PipeKey()));
    std::string frame(1, kQuote);
    // A line break left in the Base64 text would look like the end of the frame to PipeCarry,
    // which cuts at each LF.
    for (const char c : encoded) {
        if (c != '\r' && c != '\n') frame += c;
    }
    frame += kQuote;
    frame += kLineFeed;
    return frame;
}

std::string DecodePipeFrame(std::string_view piece) {
    const std::string content =
        piece.starts_with(kQuote) ? QuotedContent(piece) : std::string(piece);
    return UnscrambleText(Base64DecodeText(content), PipeKey());
}

std::string ToPipeUtf16(std::string_view text) {
    return Utf16UnitsToBytes(Utf8ToUtf16(text), false) + std::string(2, '\0');
}

std::string FromPipeUtf16(std::string_view bytes) {
    std::u16string units = Utf16BytesToUnits(bytes, false);
    // Without a terminator find gives npos, the largest size_t, so the minimum leaves the length
    // unchanged.
    units.resize(std::min(units.size(), units.find(u'\0')));
    return Utf16ToUtf8(units);
}

std::vector<std::string> PipeCarry::Feed(std::string_view text) {
    // Only the new text needs searching, because carry_ never holds a line feed.
    const size_t lastLineFeed = text.rfind(kLineFeed);
    if (lastLineFeed == std::string_view::npos) {
        carry_ += text;
        if (carry_.size() > kMaxPending) {
            // Cleared before the throw, so the object can be fed again afterwards.
            carry_.clear();
            throw ScrambleError("admin pipe frame too long");
        }
        return {};
    }
    // The carried text comes before the new text, and carry_ is then assigned the unfinished rest.
    // With "ab carried, feeding c", LF, "d returns the piece "abc" and carries "d.
    std::string complete = std::move(carry_);
    complete += text.substr(0, lastLineFeed + 1);
    carry_ = std::string(text.substr(lastLineFeed + 1));

    std::vector<std::string> pieces;
    std::string_view rest = complete;
    while (!rest.empty()) {
        const size_t lineEnd = rest.find(kLineFeed);
        const std::string_view piece = TrimControls(rest.substr(0, lineEnd));
        if (!piece.empty()) pieces.emplace_back(piece);
        rest = lineEnd == std::string_view::npos ? std::string_view{} : rest.substr(lineEnd + 1);
    }
    return pieces;
}

}  // namespace vnt
