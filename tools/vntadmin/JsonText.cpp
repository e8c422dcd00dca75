// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vnt {
namespace {

// The size of the code picks the form, one to four bytes, each trailing byte carrying six bits.
// The code must be no surrogate and at most 0x10FFFF, which is not checked here; EscapedCode gives
// no others.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC goes this way: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give the bytes E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at text[at], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    // Plain char may be signed, so bytes from 0x80 up would compare as negative without this cast.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length;
    uint32_t code;
    // C0 and C1 are left out because they could only start overlong forms of ASCII, and leads
    // above F4 because they would pass U+10FFFF. A lone continuation byte also ends in the last
    // branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, and the loop below may then
    // read its bytes unchecked.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0 in three bytes, ED A0 80
    // to the surrogate D800, and F4 90 80 80 to 0x110000. Two-byte forms need no test, as their
    // leads start at C2.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

void WriteString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = Utf8SequenceLength(text, at);
        // Only one byte is given up, so reading resumes at the very next one. E2 82 before a quote
        // gives two replacement characters, and the quote is still seen and escaped.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    out += '"';
}

void WriteNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no infinity or NaN
        return;
    }
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale, and that fits in 32 characters. 3.0 comes out as 3, so ParseJson
    // returns it as an integer.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Picks the form by the type held and calls itself for nested values. No white space is added and
// WriteString escapes line breaks, which keeps the result on one line.
void Write(std::string& out, const JsonValue& value) {
    if (value.IsNull()) {
        out += "null";
    } else if (value.IsBool()) {
        out += value.AsBool() ? "true" : "false";
    } else if (value.IsInteger()) {
        // Must be tested before IsNumber, which is true for integers too; going through a double
        // would round large values, those above 2^53 for instance.
        out += std::to_string(value.AsInteger());
    } else if (value.IsNumber()) {
        WriteNumber(out, value.AsDouble());
    } else if (value.IsString()) {
        WriteString(out, value.AsString());
    } else if (value.IsArray()) {
        out += '[';
        for (size_t i = 0; i < value.AsArray().size(); ++i) {
            if (i) out += ',';
            Write(out, value.AsArray()[i]);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.AsObject()) {
            if (!first) out += ',';
            first = false;
            WriteString(out, key);
            out += ':';
            Write(out, member);
        }
        out += '}';
    }
}

// A recursive-descent reader over one text; depth bounds the recursion.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonValue Document() {
        // The outermost value has depth 0, and each array or object reads its members one deeper.
        JsonValue value = Value(0);
        SkipSpace();
        if (at_ != text_.size()) Fail("text after the value");
        return value;
    }

  private:
    // Positions count from 1 and tell where reading stopped: "[1 2]" fails at byte 4. Since this
    // never returns, callers need no return value after it.
    [[noreturn]] void Fail(const std::string& what) const {
        throw JsonError("invalid JSON at byte " + std::to_string(at_ + 1) + ": " + what);
    }

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // White space is skipped even when the character does not match. That suits the places between
    // tokens; inside strings and numbers, where a space matters, the text is read directly.
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }

    // Skips no white space and does not look at what follows the word: "truex" yields true, and
    // the x then fails in the caller. substr shortens the piece near the end of the text, so a
    // short rest simply differs.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    JsonValue Value(int depth) {
        // Checked before anything is read, so hostile nesting cannot exhaust the stack. A number
        // inside 32 arrays has depth 32 and still passes; inside 33 it fails.
        if (depth > kMaxJsonDepth) Fail("nested too deeply");
        SkipSpace();
        if (at_ >= text_.size()) Fail("a value is missing");
        const char c = text_[at_];
        // The first character settles the kind of value, so the reader never has to go back.
        if (c == '{') return ObjectValue(depth);
        if (c == '[') return ArrayValue(depth);
        if (c == '"') return JsonValue(String());
        if (TakeWord("true")) return JsonValue(true);
        if (TakeWord("false")) return JsonValue(false);
        if (TakeWord("null")) return JsonValue(nullptr);
        if (c == '-' || (c >= '0' && c <= '9')) return Number();
        Fail("unexpected character");
    }

    JsonValue ObjectValue(int depth) {
        Expect('{');
        JsonValue object = JsonValue::Object{};
        // Only here may the closing brace come without a member. After a comma a key is required,
        // so {"a":1,} fails.
        if (Take('}')) return object;
        do {
            SkipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a key");
            std::string key = String();
            Expect(':');
            // Set replaces an earlier member of the same key: {"a":1,"a":2} gives one member, a,
            // with the value 2.
            object.Set(std::move(key), Value(depth + 1));
        } while (Take(','));
        Expect('}');
        return object;
    }

    JsonValue ArrayValue(int depth) {
        Expect('[');
        JsonValue array = JsonValue::Array{};
        if (Take(']')) return array;
        do {
            // A comma must be followed by another value: in [1,] the bracket reaches Value and
            // fails as an unexpected character.
            array.Append(Value(depth + 1));
        } while (Take(','));
        Expect(']');
        return array;
    }

    uint32_t Hex4() {
        if (at_ + 4 > text_.size()) Fail("short \\u escape");
        uint32_t code = 0;
        const auto result = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        // from_chars stops at the first character that is no hex digit, so the end pointer shows
        // whether all four were used; 12G4 would stop after two.
        if (result.ptr != text_.data() + at_ + 4) Fail("bad \\u escape");
        at_ += 4;
        return code;
    }

    uint32_t EscapedCode() {
        uint32_t code = Hex4();
        if (code >= 0xDC00 && code <= 0xDFFF) Fail("lone low surrogate");
        if (code < 0xD800 || code > 0xDBFF) return code;
        if (!TakeWord("\\u")) Fail("lone high surrogate");
        const uint32_t low = Hex4();
        if (low < 0xDC00 || low > 0xDFFF) Fail("bad surrogate pair");
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // highest pair gives 0x10FFFF.
        return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }

    // Expects at_ on the opening quote and leaves it after the closing one. The result is a
    // decoded copy, independent of the text being read.
    std::string String() {
        ++at_;  // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) Fail("unterminated string");
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
            if (c != '\\') {
                // Whole sequences are checked and copied at once, so the strings handed out are
                // valid UTF-8.
                const size_t length = Utf8SequenceLength(text_, at_);
                if (length == 0) Fail("invalid UTF-8");
                out.append(text_, at_, length);
                at_ += length;
                continue;
            }
            // A text may end right after the backslash, so the bound is tested again before the
            // next character is read.
            if (++at_ >= text_.size()) Fail("unterminated escape");
            const char escaped = text_[at_++];
            switch (escaped) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    AppendUtf8(out, EscapedCode());
                    break;
                default:
                    Fail("unknown escape");
            }
        }
    }

    // The extent is found by JSON's own grammar first, because from_chars alone accepts other
    // forms, such as "5." or "inf".
    JsonValue Number() {
        const size_t start = at_;
        if (text_[at_] == '-') ++at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            if (at_ == from) Fail("digits expected");
        };
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller fails on
        // the 12.
        if (at_ < text_.size() && text_[at_] == '0')
            ++at_;
        else
            digits();
        // Tells how the number was written, not its value: 1.0 and 1e3 become doubles, 1000 an
        // integer.
        bool whole = true;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_, whole = false;
            digits();
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_, whole = false;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            digits();
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        if (whole) {
            int64_t integer = 0;
            // A whole number outside int64_t, such as 9223372036854775808, is not refused but read
            // as a double below, with a double's precision.
            if (std::from_chars(first, last, integer).ec == std::errc()) return JsonValue(integer);
        }
        double number = 0;
        const auto result = std::from_chars(first, last, number);
        if (result.ec != std::errc() || !std::isfinite(number)) Fail("number out of range");
        return JsonValue(number);
    }

    std::string_view text_;
    // The next byte to read; it never passes text_.size(), which TakeWord's substr relies on.
    size_t at_ = 0;
};

}  // namespace

std::string WriteJson(const JsonValue& value) {
    std::string out;
    Write(out, value);
    return out;
}

JsonValue ParseJson(std::string_view text) {
    return Reader(text).Document();
}

}  // namespace vnt
