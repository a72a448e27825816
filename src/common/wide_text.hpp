#pragma once
// UTF-8 <-> UTF-16 for the Windows APIs, which speak UTF-16 only. Invalid
// input is replaced the way the system converters replace it (U+FFFD); a
// caller that must refuse it checks with WC_ERR_INVALID_CHARS itself.
#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

namespace kovatune {

inline std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, out.data(), size);
  return out;
}

inline std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), n, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace kovatune
#endif
