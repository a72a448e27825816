#include "probes/runner/script_runner.hpp"

namespace kovatune::probes {

Json run_script(std::string_view script) { return run_script(script, kScriptTimeBound); }

Json run_script(std::string_view, std::chrono::milliseconds) { return nullptr; }

Json parse_script_output(std::string_view) { return nullptr; }

void ensure_list(Json& object, std::string_view name) {
  const std::string key{name};
  Json value = object.contains(key) ? object[key] : Json();
  if (value.is_null()) value = Json::array();
  else if (!value.is_array()) value = Json::array({value});
  object[key] = std::move(value);
}

}  // namespace kovatune::probes
