#pragma once
#include "common/json.hpp"

namespace kovatune::probes {
// Command body of sys_info: a PcInventory object ({} when nothing is known).
Json sys_info();
}  // namespace kovatune::probes
