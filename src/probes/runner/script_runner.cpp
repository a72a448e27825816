#include "probes/runner/script_runner.hpp"

#include <array>

#include "common/text.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"

namespace kovatune::probes {
namespace {
// Given by bare name; the platform search adds ".exe" on Windows.
constexpr std::string_view kInterpreter = "powershell";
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

Json parse_script_output(std::string_view stdout_bytes) {
  const std::string decoded = text::sanitize_utf8(stdout_bytes);
  const std::string_view trimmed = text::trim_unicode_white_space(decoded);
  const auto start = trimmed.find_first_of("{[");
  if (start == std::string_view::npos) return nullptr;
  // Strict parse: one document, then only JSON white space up to the end.
  Json value = Json::parse(trimmed.substr(start), nullptr, /*allow_exceptions=*/false);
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
