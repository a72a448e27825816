// Prints its arguments twice, one hex-encoded UTF-8 line each: as
// CommandLineToArgvW decodes the command line ("S ...") and as the C runtime
// hands them to wmain ("C ..."), so a caller can compare both byte for byte.
#include "../check.hpp"
// After windows.h (in check.hpp).
#include <shellapi.h>

int wmain(int argc, wchar_t** argv) {
  using kovatune::wine_checks::hex;
  using kovatune::wine_checks::utf8;
  int count = 0;
  LPWSTR* shell = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string out;
  for (int i = 1; shell != nullptr && i < count; ++i) out += "S " + hex(utf8(shell[i])) + "\n";
  if (shell != nullptr) LocalFree(shell);
  for (int i = 1; i < argc; ++i) out += "C " + hex(utf8(argv[i])) + "\n";
  // Straight to the handle: the C runtime's text mode would turn \n into \r\n.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
            nullptr);
  return 0;
}
