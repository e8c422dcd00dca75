// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How replies look on the wire. A reply is a code and text lines; an empty text takes the
// generic text of the code's hundred. One line goes out as code, space, text, CR LF; several
// lines as code "-" text for all but the last, which is code, space, text. Text outside ASCII
// is sent as "?". No I/O.
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

// "Information", "Ok", "Temporary Error", "Permanent Error", "Unknown Internal Error", or
// empty for codes outside 100..599.
std::string_view GenericReplyText(int code);

// A one-line reply; the text's line breaks, if any, make it several lines.
std::string FormatReply(int code, std::string_view text = {});
std::string FormatReplyLines(int code, const std::vector<std::string>& lines);
// A plain line of data after a reply (a file location, a version, an ID).
std::string FormatDataLine(std::string_view text);

// The two-line 400 reply that repeats the received line.
std::string FormatUnknownCommand(std::string_view line);
// Reply 100 and the listing of the command words, ended by ".".
std::string FormatHelp();

}  // namespace vnt
