// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/vntadmin/JsonValue.h"

#include <algorithm>

namespace vnt {

// Integers above 2^53 may be rounded. A value that is no number throws std::bad_variant_access.
double JsonValue::AsDouble() const {
    if (IsInteger()) return static_cast<double>(AsInteger());
    return std::get<double>(value_);
}

// The pointer leads into this value, so a later Set or other change to it may leave the pointer
// dangling.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (!IsObject()) return nullptr;
    const Object& members = AsObject();
    auto found = std::find_if(members.begin(), members.end(),
                              [&](const Member& member) { return member.first == key; });
    return found == members.end() ? nullptr : &found->second;
}

void JsonValue::Set(std::string key, JsonValue value) {
    // Any other kind of value is discarded and replaced by an empty object; Append does likewise
    // with an array.
    if (!IsObject()) value_ = Object{};
    Object& members = std::get<Object>(value_);
    auto found = std::find_if(members.begin(), members.end(),
                              [&](const Member& member) { return member.first == key; });
    // A replaced member keeps its place in the order; a new one goes last.
    if (found != members.end())
        found->second = std::move(value);
    else
        members.emplace_back(std::move(key), std::move(value));
}

void JsonValue::Append(JsonValue value) {
    if (!IsArray()) value_ = Array{};
    std::get<Array>(value_).push_back(std::move(value));
}

}  // namespace vnt
