// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/vntload/JsonLine.h"

#include <cmath>
#include <cstdio>

namespace vntload {

// Builds the object as text in members_: each Add goes through Key, which writes a comma before
// all but the first member and then the quoted key, and appends the value after it. Text() adds
// the braces, so a nested object is copied in as it stands at that moment.
std::string JsonLine::Quote(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // As unsigned char, bytes from 0x80 up are not negative, so UTF-8 passes through
        // unescaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void JsonLine::Key(std::string_view key) {
    if (!members_.empty()) members_ += ',';
    members_ += Quote(key);
    members_ += ':';
}

JsonLine& JsonLine::Add(std::string_view key, std::string_view text) {
    Key(key);
    members_ += Quote(text);
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, double number) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(number)) return AddNull(key);
    Key(key);
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", number);
    // "%.6g" would turn 1234567 into 1.23457e+06; in this range it is written as 1234567.0.
    if (std::fabs(number) >= 1e6 && std::fabs(number) < 1e15) {
        std::snprintf(text, sizeof text, "%.1f", number);
    }
    members_ += text;
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, std::uint64_t number) {
    Key(key);
    members_ += std::to_string(number);
    return *this;
}

JsonLine& JsonLine::AddNull(std::string_view key) {
    Key(key);
    members_ += "null";
    return *this;
}

JsonLine& JsonLine::Add(std::string_view key, const JsonLine& object) {
    Key(key);
    members_ += object.Text();
    return *this;
}

}  // namespace vntload
