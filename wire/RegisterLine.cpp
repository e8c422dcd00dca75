// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/RegisterLine.h"

#include "wire/WorkstationWords.h"

namespace vnt::tcp {

// Joins the fields with single spaces after encoding the spaces inside them, so a plain space in
// the line is always a separator.
std::string EncodeSpaces(std::string_view text) {
    std::string encoded;
    for (const char c : text) {
        if (c == ' ') {
            encoded += "%20";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string RegisterLine(std::string_view version, std::string_view computer,
                         std::string_view workgroup, std::string_view user) {
    std::string line(kRegisterWord);
    // An empty field still adds its separator, so an empty workgroup shows as two spaces in a row.
    for (const std::string_view field : {version, computer, workgroup, user}) {
        line += ' ';
        line += EncodeSpaces(field);
    }
    return line;
}

}  // namespace vnt::tcp
