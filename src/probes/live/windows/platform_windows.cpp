// Windows side of the live counters: the pdh sampler, SystemDrive, and the
// slow sample through the embedded PowerShell script.
#include <windows.h>

#include <string>

#include "probes/live/live_state.hpp"
#include "probes/live/sampler.hpp"
#include "probes/live/windows/pdh_sampler.hpp"
#include "probes/runner/script_runner.hpp"
#include "probes/scripts/scripts.hpp"

namespace kovatune::probes {
namespace {

// Converts UTF-8 to UTF-16 in two calls, the first with a null buffer to learn the length; empty
// input, or input the sizing call rejects, gives an empty wide string.
std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

// Strict UTF-16 to UTF-8: nullopt for text with unpaired surrogates.
std::optional<std::string> to_utf8_strict(const std::wstring& wide) {
  // Empty input is answered before the API, because a sizing call over zero characters would
  // return 0 and look like a failure.
  if (wide.empty()) return std::string();
  const int n = static_cast<int>(wide.size());
  // With WC_ERR_INVALID_CHARS the sizing call returns 0 for an unpaired surrogate, and the next
  // line turns that into nullopt instead of writing a replacement character.
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, nullptr, 0,
                                         nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, out.data(), size, nullptr,
                        nullptr);
  return out;
}

}  // namespace

// The caller owns the returned sampler.
std::unique_ptr<SystemSampler> make_system_sampler() {
  return std::make_unique<windows_live::PdhSampler>();
}

// A drive letter with its colon and no trailing backslash, the same shape as the SystemDrive
// variable.
std::string default_system_drive() { return "C:"; }

// Starts with a 64-character buffer. When the value fits, GetEnvironmentVariableW returns its
// length without the NUL, so length < size means done. When it does not fit, the call returns the
// size needed with the NUL. Example: a 70-character value returns 71, the buffer becomes 71, and
// the next call returns 70.
std::optional<std::string> system_drive_variable() {
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(L"SystemDrive", value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      // A variable that is set but empty gives an empty string, not nullopt.
      value.clear();
      break;
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.assign(length, L'\0');
  }
  // This is also nullopt when the value holds an unpaired surrogate.
  return to_utf8_strict(value);
}

// Uppercases with the invariant locale, so the result does not depend on the user's language
// settings. Empty input, or a failure at any step, returns the input unchanged.
std::string upper_case(std::string_view utf8) {
  std::wstring wide = to_wide(utf8);
  if (wide.empty()) return std::string(utf8);
  const int n = static_cast<int>(wide.size());
  // The length is passed explicitly rather than as -1, so size counts only the characters and no
  // terminating NUL ends up in the output.
  const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), n, nullptr,
                                   0, nullptr, nullptr, 0);
  if (size <= 0) return std::string(utf8);
  std::wstring upper(static_cast<std::size_t>(size), L'\0');
  ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), n, upper.data(), size,
                  nullptr, nullptr, 0);
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, upper.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string(utf8);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, upper.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Answered unchanged: the script's object, or null when it gave no result.
Json live_slow() { return run_script(embedded::live_slow_script); }

}  // namespace kovatune::probes
