#pragma once
#include <chrono>
#include <string_view>

#include "common/json.hpp"

namespace kovatune::probes {

// Longest a script may run before the runner kills it and answers null.
inline constexpr std::chrono::seconds kScriptTimeBound{120};

// Runs one embedded PowerShell script hidden and parses what it prints.
// Never throws; every failure is the JSON null.
Json run_script(std::string_view script);
Json run_script(std::string_view script, std::chrono::milliseconds bound);

// Steps after the child has ended: UTF-8 decode with U+FFFD, trim, parse from
// the first '{' or '[' as exactly one document followed only by white space.
Json parse_script_output(std::string_view stdout_bytes);

// Afterwards object[name] exists and holds a list.
void ensure_list(Json& object, std::string_view name);

}  // namespace kovatune::probes
