/*
 * On Windows, runs the embedded scan script and returns its JSON.
 */
#include "probes/runner/script_runner.hpp"
#include "probes/scan/scan_pc.hpp"
#include "probes/scripts/scripts.hpp"

namespace kovatune::probes {

Json collect_scan() { return run_script(embedded::scan_script); }

}  // namespace kovatune::probes
