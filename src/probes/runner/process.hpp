#pragma once
// The small process layer under the runner and the link opener. One
// implementation per platform (linux/, windows/); both start the program
// directly, never through a shell.
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kovatune::probes::process {

// Runs `program` with `args`, standard input from the null device, and
// collects its standard output while draining and dropping its standard
// error. Returns nullopt when the program cannot be started, when waiting for
// it fails, or when it outlives `bound` (it is then killed together with its
// process group / job). The child is always reaped before this returns.
std::optional<std::string> capture_stdout(const std::filesystem::path& program,
                                          std::span<const std::string> args,
                                          std::chrono::milliseconds bound);

// Starts `program` with `args` and does not wait for it. Standard handles,
// working directory and environment are inherited. The child is reaped in
// the background. Returns nullopt on success, else the system's message for
// the error followed by " (os error N)".
std::optional<std::string> start_detached(const std::filesystem::path& program,
                                          std::span<const std::string> args);

}  // namespace kovatune::probes::process
