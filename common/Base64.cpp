// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vnt {

namespace {

// Converts bytes to Base64 and back in groups of three bytes and four characters. Encoding builds
// each 24-bit group directly. Both decoders share one path: characters become sextets through a
// lookup table, and GroupDecoder gathers them and appends the finished bytes to the caller's
// string. The strict decoder only checks the form first and then hands over to the lenient one.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Must stay a multiple of 4, since the length is checked only after whole groups. 76 characters
// are 19 groups, or 57 input bytes.
constexpr size_t kLineLength = 76;
constexpr int kNotInAlphabet = -1;

const std::array<int, 256>& SextetTable() {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(kNotInAlphabet);
        for (size_t i = 0; i < kAlphabet.size(); ++i) {
            // The index is cast to unsigned char, here and in Sextet, because a negative char
            // would fall outside the table.
            t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
        }
        return t;
    }();
    return table;
}

int Sextet(char c) {
    return SextetTable()[static_cast<unsigned char>(c)];
}

// Collects sextets and emits the bytes that a (possibly incomplete) group of them determines.
class GroupDecoder {
  public:
    // Holds a reference, so the string must outlive the decoder.
    explicit GroupDecoder(std::string& out) : out_(out) {}

    void Add(int sextet) {
        bits_ = (bits_ << 6) | static_cast<uint32_t>(sextet);
        if (++count_ == 4) Flush();
    }

    // Two sextets determine one byte, three determine two, four determine three.
    void Flush() {
        if (count_ >= 2) {
            // Moves a short group to the place it would have in a full one. For "TQ==" the sextets
            // 19 and 16 give 1232; shifted left by 12 and then right by 16 this is 77, the byte
            // "M". A single leftover sextet yields nothing.
            const uint32_t group = bits_ << (6 * (4 - count_));
            const int bytes = count_ - 1;
            for (int i = 0; i < bytes; ++i) {
                out_.push_back(static_cast<char>((group >> (16 - 8 * i)) & 0xFF));
            }
        }
        // After this reset a second "=" or the final Flush finds an empty group and adds nothing.
        bits_ = 0;
        count_ = 0;
    }

    int Count() const { return count_; }

  private:
    std::string& out_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

}  // namespace

std::string EncodeBase64(std::string_view bytes, bool lineBreaks) {
    std::string out;
    // Four characters for each started group of three bytes, scaled by 78/76 for the CR LF of each
    // line.
    out.reserve((bytes.size() + 2) / 3 * 4 * 78 / 76 + 2);
    size_t lineCount = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 3; ++j) {
            const uint32_t byte = j < n ? static_cast<unsigned char>(bytes[i + j]) : 0;
            group = (group << 8) | byte;
        }
        for (size_t j = 0; j < 4; ++j) {
            // A group of n bytes fills n + 1 characters and the rest is padding: "M" (n = 1) gives
            // "TQ==".
            out.push_back(j <= n ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
        }
        lineCount += 4;
        if (lineBreaks && lineCount >= kLineLength) {
            out += "\r\n";
            lineCount = 0;
        }
    }
    return out;
}

std::string DecodeBase64Lenient(std::string_view data) {
    std::string out;
    out.reserve(data.size() / 4 * 3 + 3);
    GroupDecoder decoder(out);
    for (const char c : data) {
        if (c == '=') {
            decoder.Flush();
        } else if (const int sextet = Sextet(c); sextet != kNotInAlphabet) {
            decoder.Add(sextet);
        }
    }
    // Emits a last group that has neither four characters nor a "=" after it.
    decoder.Flush();
    return out;
}

std::optional<std::string> DecodeBase64Strict(std::string_view data) {
    if (data.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // Takes off two "=" at most, so a third one stays in the body and is refused there, as is a
    // "=" in the middle.
    while (padding < 2 && padding < data.size() && data[data.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::string_view body = data.substr(0, data.size() - padding);
    for (const char c : body) {
        if (Sextet(c) == kNotInAlphabet) return std::nullopt;
    }
    return DecodeBase64Lenient(data);
}

}  // namespace vnt
