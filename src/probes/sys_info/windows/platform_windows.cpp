/*
 * Windows side of the platform interface. The raw inventory comes from running the embedded
 * inventory script. The fill sources come from the COMPUTERNAME environment variable,
 * GlobalMemoryStatusEx and the DisplayVersion registry value, each converted to UTF-8 where needed
 * and reduced to nullopt or 0 on failure.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "probes/runner/script_runner.hpp"
#include "probes/scripts/scripts.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace kovatune::probes::platform {
namespace {

// UTF-16 to UTF-8; nullopt when the text holds unpaired surrogates.
std::optional<std::string> to_utf8(const std::wstring& wide) {
  // An empty input is answered directly, because a zero-length conversion would make
  // WideCharToMultiByte report failure.
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // The first call, with no buffer, returns the needed byte count; WC_ERR_INVALID_CHARS makes an
  // unpaired surrogate fail the call instead of being replaced. The second call must write exactly
  // that count.
  const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, out.data(), bytes,
                          nullptr, nullptr) != bytes) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> computer_name() {
  // With no buffer, the result is the size including the terminating NUL. A filled call returns
  // the length without it, so written must stay below needed; a larger value means the variable
  // grew between the two calls.
  const DWORD needed = GetEnvironmentVariableW(L"COMPUTERNAME", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD written = GetEnvironmentVariableW(L"COMPUTERNAME", value.data(), needed);
  if (written == 0 || written >= needed) return std::nullopt;
  value.resize(written);
  auto utf8 = to_utf8(value);
  // An empty name and invalid UTF-16 both become nullopt, as InventoryFillSources requires for
  // computer_name.
  if (!utf8 || utf8->empty()) return std::nullopt;
  return utf8;
}

std::uint64_t physical_memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // On failure, 0 tells complete_inventory that memory is unknown, so ramTotal is set to null.
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

class RegistryKey {
 public:
  // key_ is null when opening fails, and the destructor closes only an opened key; copying is
  // deleted so the handle is closed exactly once.
  RegistryKey(HKEY parent, const wchar_t* path) {
    if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool text_type(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The feature-update name ("23H2") as registered, trailing NULs removed.
std::optional<std::string> display_version() {
  const RegistryKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
  if (key.get() == nullptr) return std::nullopt;
  DWORD type = 0;
  DWORD bytes = 0;
  // The first query only reads the type and byte size; a value that is not one of the three text
  // types gives nullopt.
  if (RegQueryValueExW(key.get(), L"DisplayVersion", nullptr, &type, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      !text_type(type)) {
    return std::nullopt;
  }
  // One extra wide character leaves room for a terminator the stored value may lack, and an odd
  // byte count rounds down.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), L"DisplayVersion", nullptr, &type,
                       reinterpret_cast<LPBYTE>(value.data()), &got) != ERROR_SUCCESS ||
      !text_type(type)) {
    return std::nullopt;
  }
  // got now holds the bytes actually written by the second query. Trailing NULs are then removed,
  // covering a missing, single or double terminator such as REG_MULTI_SZ's.
  value.resize(got / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return to_utf8(value);
}

}  // namespace

Json raw_inventory() { return run_script(embedded::inventory_script); }

InventoryFillSources fill_sources() {
  return {computer_name(), physical_memory(), display_version()};
}

}  // namespace kovatune::probes::platform
