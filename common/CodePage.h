// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A single-byte code page (Windows-1252 by default) through which text that peers exchange as
// bytes is converted. A character the code page cannot hold becomes "?".
#include <array>
#include <string>
#include <string_view>

namespace vnt {

class CodePage {
  public:
    // Known names: "windows-1252" (alias "cp1252"), "iso-8859-1" (alias "latin1"),
    // "us-ascii" (alias "ascii"); any case. Throws std::invalid_argument for others.
    static const CodePage& ByName(std::string_view name);
    // The code page of the process; windows-1252 until SetActive is called.
    static const CodePage& Active();
    static void SetActive(const CodePage& page);

    const std::string& Name() const { return name_; }
    std::string Encode(std::u16string_view text) const;      // UTF-16 -> bytes
    std::u16string Decode(std::string_view bytes) const;     // bytes -> UTF-16
    std::string EncodeUtf8(std::string_view utf8) const;     // UTF-8 -> bytes
    std::string DecodeToUtf8(std::string_view bytes) const;  // bytes -> UTF-8

    CodePage(std::string name, const std::array<char16_t, 256>& table);

  private:
    std::string name_;
    std::array<char16_t, 256> toUnicode_;  // 0xFFFF marks a byte with no character
};

}  // namespace vnt
