/*
 * Runs the platform's collector and normalizes its result: non-objects and exceptions become null,
 * objects get a `checks` list and pass through text::strip_controls_in.
 */
#include "probes/scan/scan_pc.hpp"

#include "common/report_text.hpp"
#include "probes/runner/script_runner.hpp"

namespace kovatune::probes {

// The noexcept promise depends on the catch-all: anything collect, ensure_list or
// strip_controls_in throws ends as null, never as an exception out of the command.
Json scan_pc_body(const std::function<Json()>& collect) noexcept {
  try {
    Json result = collect();
    if (!result.is_object()) return nullptr;
    ensure_list(result, "checks");
    text::strip_controls_in(result);
    return result;
  } catch (...) {
    return nullptr;
  }
}

Json scan_pc() { return scan_pc_body(collect_scan); }

}  // namespace kovatune::probes
