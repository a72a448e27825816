#include "probes/runner/script_runner.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "common/report_text.hpp"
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
class TreeBuilder {
 public:
  Json build(simdjson::dom::element element) {
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
      case Type::ARRAY:
        return build_list(element.get_array().value_unsafe());
      case Type::OBJECT:
        return build_object(element.get_object().value_unsafe());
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
        return Json(element.get_string().value_unsafe());
      case Type::BOOL:
        return Json(element.get_bool().value_unsafe());
      case Type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
  }

 private:
  struct Field {
    std::string_view key;
    simdjson::dom::element value;
  };

  // The order of the map's own comparison (bytes as unsigned), deciding most
  // pairs on the first byte without a library call.
  static bool key_less(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a.front() != b.front()) {
      return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    }
    return a < b;
  }

  Json build_list(simdjson::dom::array items) {
    Json out(Json::value_t::array);
    auto& list = out.get_ref<Json::array_t&>();
    list.reserve(items.size());
    for (const auto item : items) list.push_back(build(item));
    return out;
  }

  // Fields go into the map already sorted, each placed at its end with one
  // comparison instead of a search from the root for every key.
  Json build_object(simdjson::dom::object fields) {
    Json out(Json::value_t::object);
    auto& object = out.get_ref<Json::object_t&>();
    // One scratch list for the whole tree, used as a stack: nested objects
    // push after this one's fields and pop back before it continues.
    const std::size_t base = scratch_.size();
    for (const auto field : fields) scratch_.push_back(Field{field.key, field.value});
    const auto first = scratch_.begin() + static_cast<std::ptrdiff_t>(base);
    const auto by_key = [](const Field& a, const Field& b) { return key_less(a.key, b.key); };
    // Stable, so of repeated keys the one written last stays last.
    if (scratch_.size() - base <= 16) {
      for (auto it = first; it != scratch_.end(); ++it) {
        const Field moving = *it;
        auto hole = it;
        for (; hole != first && by_key(moving, *(hole - 1)); --hole) *hole = *(hole - 1);
        *hole = moving;
      }
    } else {
      std::stable_sort(first, scratch_.end(), by_key);
    }
    const std::size_t end = scratch_.size();
    for (std::size_t i = base; i < end; ++i) {
      const Field field = scratch_[i];  // building the value may grow scratch_
      if (i + 1 < end && scratch_[i + 1].key == field.key) continue;
      object.emplace_hint(object.end(), std::piecewise_construct, std::forward_as_tuple(field.key),
                          std::forward_as_tuple(build(field.value)));
    }
    scratch_.resize(base);
    return out;
  }

  std::vector<Field> scratch_;
};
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
  if (parsed.error() == simdjson::SUCCESS) {
    Json value = TreeBuilder().build(parsed.value_unsafe());
    text::strip_controls_in(value);
    return value;
  }
  // The program's JSON type reads, copies and writes values recursively, so a
  // document nested deeper than any script prints would overflow a worker's
  // stack later on; it counts as no result.
  if (parsed.error() == simdjson::DEPTH_ERROR || nesting_exceeds(document, kMaxNesting)) {
    return nullptr;
  }
  Json value = Json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return nullptr;
  text::strip_controls_in(value);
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
