// Script output is whatever an interpreter printed: any bytes. The fast path
// must accept exactly what the strict reader accepts, and give the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/json.hpp"
#include "common/report_text.hpp"
#include "common/text.hpp"
#include "probes/runner/script_runner.hpp"

namespace {

// The extraction rule restated with the strict reader only.
kovatune::Json reference(std::string_view bytes) {
  const std::string decoded = kovatune::text::sanitize_utf8(bytes);
  const std::string_view trimmed = kovatune::text::trim_unicode_white_space(decoded);
  const auto start = trimmed.find_first_of("{[");
  if (start == std::string_view::npos) return nullptr;
  const std::string_view document = trimmed.substr(start);
  if (document.find('\0') != std::string_view::npos) return nullptr;
  kovatune::Json value = kovatune::Json::parse(document, nullptr, false);
  if (value.is_discarded()) return nullptr;
  // Reported text never carries controls or bidi overrides.
  kovatune::text::strip_controls_in(value);
  return value;
}

// What the receiving side reads back: numbers that are not finite go out as
// null.
kovatune::Json finite_only(const kovatune::Json& value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return nullptr;
  if (value.is_structured()) {
    kovatune::Json out = value.is_object() ? kovatune::Json::object() : kovatune::Json::array();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (value.is_object()) {
        out[it.key()] = finite_only(it.value());
      } else {
        out.push_back(finite_only(*it));
      }
    }
    return out;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const kovatune::Json got = kovatune::probes::parse_script_output(bytes);
  FUZZ_CHECK(got.is_null() || got.is_object() || got.is_array());
  FUZZ_CHECK(got == reference(bytes));
  // Whatever was accepted must cross the bridge.
  const std::string wire = kovatune::to_wire(got);
  FUZZ_CHECK(kovatune::Json::parse(wire, nullptr, false) == finite_only(got));
  if (got.is_object()) {
    kovatune::Json copy = got;
    kovatune::probes::ensure_list(copy, "rede");
    FUZZ_CHECK(copy["rede"].is_array());
  }
  return 0;
}
