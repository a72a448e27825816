#pragma once
// The Wine-side checks are plain executables: each prints one line per
// failed check and a closing "N passed, N failed" line, and exits non-zero
// when anything failed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/wide_text.hpp"

namespace kovatune::wine_checks {

// The check programs take everything they use from this namespace.
using kovatune::utf8;
using kovatune::wide;

class Checks {
 public:
  explicit Checks(std::string_view suite) : suite_(suite) {}

  bool expect(bool ok, std::string_view what, std::string_view detail = {}) {
    if (ok) {
      ++passed_;
    } else {
      ++failed_;
      std::printf("FAIL [%s] %.*s", suite_.c_str(), static_cast<int>(what.size()), what.data());
      if (!detail.empty()) std::printf(": %.*s", static_cast<int>(detail.size()), detail.data());
      std::printf("\n");
    }
    std::fflush(stdout);
    return ok;
  }

  // For facts worth seeing in the log that are not checks.
  void note(std::string_view text) {
    std::printf("note [%s] %.*s\n", suite_.c_str(), static_cast<int>(text.size()), text.data());
    std::fflush(stdout);
  }

  int finish() const {
    std::printf("%s: %d passed, %d failed\n", suite_.c_str(), passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 ? 0 : 1;
  }

 private:
  std::string suite_;
  int passed_ = 0;
  int failed_ = 0;
};

inline std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

inline std::string unhex(std::string_view text) {
  const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  }
  return out;
}

// Folder of the running executable, where the helper programs sit.
inline std::filesystem::path own_folder() {
  std::wstring buffer(32768, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(length);
  return std::filesystem::path(buffer).parent_path();
}

inline std::optional<std::wstring> env(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

inline void set_env(const wchar_t* name, std::optional<std::wstring_view> value) {
  if (value) {
    SetEnvironmentVariableW(name, std::wstring(*value).c_str());
  } else {
    SetEnvironmentVariableW(name, nullptr);
  }
}

inline std::string read_file(const std::filesystem::path& path) {
  std::string out;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
    std::fclose(f);
  }
  return out;
}

}  // namespace kovatune::wine_checks
