// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A JSON value as vntadmin reads requests and writes documents: null, true/false, whole numbers
// and other numbers, strings (UTF-8), arrays and objects. Objects keep their keys in the order
// they were set, so documents come out with their keys where the manual lists them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vnt {

class JsonValue {
  public:
    using Array = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Object = std::vector<Member>;

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool value) : value_(value) {}
    JsonValue(int value) : value_(int64_t{value}) {}
    JsonValue(int64_t value) : value_(value) {}
    JsonValue(uint64_t value) : value_(static_cast<int64_t>(value)) {}
    JsonValue(double value) : value_(value) {}
    JsonValue(const char* value) : value_(std::string(value)) {}
    JsonValue(std::string value) : value_(std::move(value)) {}
    JsonValue(Array value) : value_(std::move(value)) {}
    JsonValue(Object value) : value_(std::move(value)) {}
    // An object from {"key", value} pairs.
    JsonValue(std::initializer_list<Member> members) : value_(Object(members)) {}

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsInteger() const { return std::holds_alternative<int64_t>(value_); }
    bool IsNumber() const { return IsInteger() || std::holds_alternative<double>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsArray() const { return std::holds_alternative<Array>(value_); }
    bool IsObject() const { return std::holds_alternative<Object>(value_); }

    bool AsBool() const { return std::get<bool>(value_); }
    int64_t AsInteger() const { return std::get<int64_t>(value_); }
    double AsDouble() const;
    const std::string& AsString() const { return std::get<std::string>(value_); }
    const Array& AsArray() const { return std::get<Array>(value_); }
    const Object& AsObject() const { return std::get<Object>(value_); }

    // The member's value, or nullptr when this is no object or has no such key.
    const JsonValue* Find(std::string_view key) const;
    // Sets a member of an object (replacing one of the same key), or appends to an array.
    void Set(std::string key, JsonValue value);
    void Append(JsonValue value);

    bool operator==(const JsonValue&) const = default;

  private:
    std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object> value_;
};

}  // namespace vnt
