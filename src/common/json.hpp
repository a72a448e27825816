#pragma once
// One JSON value type for the whole program. nlohmann::json keeps objects in
// a std::map, so every object is written with its members sorted by key, and
// dump() writes NaN and infinities as null.
#include <nlohmann/json.hpp>

namespace kovatune {
using Json = nlohmann::json;

// Compact text of a value as it crosses the bridge. Invalid UTF-8 inside
// strings is replaced rather than thrown on.
inline std::string to_wire(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
}  // namespace kovatune
