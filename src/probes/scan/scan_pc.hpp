#pragma once
#include "common/json.hpp"

namespace kovatune::probes {
// Command body of scan_pc: a ScanReport object, or null.
Json scan_pc();
}  // namespace kovatune::probes
