// Script text and links travel on a Windows command line. Decoding the line
// by the rules of CommandLineToArgvW must give back every argument byte for
// byte. Input: arguments separated by NUL (which no argument can hold).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "probes/runner/command_line.hpp"

namespace {

// CommandLineToArgvW: the program name runs to the next quote when it starts
// with one (no escapes), else to the first blank. Then, per argument: 2n
// backslashes + quote give n backslashes and toggle quoting; 2n+1 backslashes
// + quote give n backslashes and a literal quote; backslashes elsewhere are
// literal; inside quotes "" gives a literal quote; a blank outside quotes
// ends the argument.
std::vector<std::string> command_line_to_argv(std::string_view line) {
  std::vector<std::string> argv;
  std::size_t i = 0;
  std::string program;
  if (i < line.size() && line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') program += line[i++];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') program += line[i++];
  }
  argv.push_back(program);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        std::size_t n = 0;
        while (i < line.size() && line[i] == '\\') ++n, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    argv.push_back(arg);
  }
  return argv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  args.push_back(current);
  const std::string line = kovatune::probes::process::windows_command_line("powershell", args);
  const auto argv = command_line_to_argv(line);
  FUZZ_CHECK(argv.size() == args.size() + 1);
  FUZZ_CHECK(argv[0] == "powershell");
  for (std::size_t k = 0; k < args.size(); ++k) FUZZ_CHECK(argv[k + 1] == args[k]);
  return 0;
}
