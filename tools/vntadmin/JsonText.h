// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON text: writing a value on one line, and reading one value from a text. Writing always
// gives valid UTF-8 (a byte that is not part of a valid sequence is written as U+FFFD), escapes
// only what JSON requires and leaves other characters as they are. Reading accepts exactly one
// value with white space around it, strings of valid UTF-8 (escapes and surrogate pairs
// included) and nesting up to kMaxJsonDepth; anything else throws JsonError, never more.
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/vntadmin/JsonValue.h"

namespace vnt {

constexpr int kMaxJsonDepth = 32;

class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string WriteJson(const JsonValue& value);
JsonValue ParseJson(std::string_view text);

}  // namespace vnt
