#include "probes/runner/script_runner.hpp"

#include <simdjson.h>

#include <array>
#include <cstdint>

#include "common/text.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

namespace kovatune::probes {
namespace {
// Given by bare name; the platform search adds ".exe" on Windows.
constexpr std::string_view kInterpreter = "powershell";

// Builds the program's JSON value from the fast parser's tree with the same
// number types nlohmann's reader gives (non-negative integers unsigned) and
// the same rule for repeated keys (the last one wins).
Json from_dom(simdjson::dom::element element) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      Json::array_t list;
      const simdjson::dom::array items = element.get_array().value_unsafe();
      list.reserve(items.size());
      for (const auto item : items) list.push_back(from_dom(item));
      return Json(std::move(list));
    }
    case Type::OBJECT: {
      Json::object_t object;
      const simdjson::dom::object fields = element.get_object().value_unsafe();
      for (const auto field : fields) {
        object.insert_or_assign(std::string(field.key), from_dom(field.value));
      }
      return Json(std::move(object));
    }
    case Type::INT64: {
      const std::int64_t number = element.get_int64().value_unsafe();
      if (number >= 0) return Json(static_cast<std::uint64_t>(number));
      return Json(number);
    }
    case Type::UINT64:
      return Json(element.get_uint64().value_unsafe());
    case Type::DOUBLE:
      return Json(element.get_double().value_unsafe());
    case Type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case Type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
      break;
  }
  return Json(nullptr);
}
}  // namespace

Json run_script(std::string_view script) { return run_script(script, kScriptTimeBound); }

Json run_script(std::string_view script, std::chrono::milliseconds bound) {
  try {
    const auto program = process::find_program(kInterpreter);
    if (!program) return nullptr;
    const std::array<std::string, 6> args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                          "Bypass",     "-Command",        std::string(script)};
    const auto output = process::capture_stdout(*program, args, bound);
    if (!output) return nullptr;
    return parse_script_output(*output);
  } catch (...) {
    // Out of memory or a thread that cannot start: still just "no result".
    return nullptr;
  }
}

namespace {

constexpr std::size_t kMaxNesting = simdjson::DEFAULT_MAX_DEPTH;

// True when brackets outside strings nest deeper than `limit`.
bool nesting_exceeds(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return true;
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

Json parse_script_output(std::string_view stdout_bytes) {
  // Script output is nearly always valid UTF-8; only then is a copy needed.
  std::string repaired;
  std::string_view decoded = stdout_bytes;
  if (!simdjson::validate_utf8(stdout_bytes.data(), stdout_bytes.size())) {
    repaired = text::sanitize_utf8(stdout_bytes);
    decoded = repaired;
  }
  const std::string_view trimmed = text::trim_unicode_white_space(decoded);
  const auto start = trimmed.find_first_of("{[");
  if (start == std::string_view::npos) return nullptr;
  const std::string_view document = trimmed.substr(start);
  // A raw NUL is never valid JSON, but nlohmann's parser takes it for the end
  // of input and would accept whatever came before it.
  if (document.find('\0') != std::string_view::npos) return nullptr;

  // The fast parser answers almost every case; what it refuses (numbers
  // beyond 64 bits, nesting deeper than its limit, or a truly invalid
  // document) is decided by the strict reader of the program's own JSON type,
  // so what is accepted does not depend on the fast path.
  simdjson::dom::parser parser;
  const auto parsed = parser.parse(document.data(), document.size(), /*realloc_if_needed=*/true);
  if (parsed.error() == simdjson::SUCCESS) return from_dom(parsed.value_unsafe());
  // The program's JSON type reads, copies and writes values recursively, so a
  // document nested deeper than any script prints would overflow a worker's
  // stack later on; it counts as no result.
  if (parsed.error() == simdjson::DEPTH_ERROR || nesting_exceeds(document, kMaxNesting)) {
    return nullptr;
  }
  Json value = Json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return nullptr;
  return value;
}

void ensure_list(Json& object, std::string_view name) {
  const std::string key{name};
  Json value = object.contains(key) ? object[key] : Json();
  if (value.is_null()) {
    value = Json::array();
  } else if (!value.is_array()) {
    value = Json::array({value});
  }
  object[key] = std::move(value);
}

}  // namespace kovatune::probes
