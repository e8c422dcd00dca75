// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vntload {

// Builds one JSON object on a single line, member by member, in the order they are added.
class JsonLine {
  public:
    JsonLine& Add(std::string_view key, std::string_view text);
    JsonLine& Add(std::string_view key, const char* text) {
        return Add(key, std::string_view(text));
    }
    JsonLine& Add(std::string_view key, double number);
    JsonLine& Add(std::string_view key, std::uint64_t number);
    JsonLine& Add(std::string_view key, int number) {
        return Add(key, static_cast<double>(number));
    }
    JsonLine& Add(std::string_view key, long number) {
        return Add(key, static_cast<double>(number));
    }
    JsonLine& AddNull(std::string_view key);
    JsonLine& Add(std::string_view key, const JsonLine& object);

    std::string Text() const { return "{" + members_ + "}"; }

    static std::string Quote(std::string_view text);

  private:
    void Key(std::string_view key);

    std::string members_;
};

}  // namespace vntload
