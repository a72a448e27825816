#pragma once
#include <functional>

#include "common/json.hpp"

namespace kovatune::probes {

// Command body of scan_pc: a ScanReport object, or null.
Json scan_pc();

// What the command makes of a collector's result: an object gets its `checks`
// member forced to a list and is otherwise passed through untouched; anything
// else, or a collector that throws, answers null.
Json scan_pc_body(const std::function<Json()>& collect) noexcept;

// The platform's collector: the scan script on Windows, the native scan on
// Linux.
Json collect_scan();

}  // namespace kovatune::probes
