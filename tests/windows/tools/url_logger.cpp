// Stands in for the browser: the https handler of the test prefix points
// here. Appends each argument it got, hex-encoded UTF-8, one line per start,
// to url-log.txt beside itself.
#include "../check.hpp"
// After windows.h (in check.hpp).
#include <shellapi.h>

int wmain() {
  using namespace kovatune::wine_checks;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string line = "L";
  for (int i = 1; args != nullptr && i < count; ++i) {
    line.push_back(' ');
    line.append(hex(utf8(args[i])));
  }
  line.push_back('\n');
  if (args != nullptr) LocalFree(args);
  const auto log = own_folder() / L"url-log.txt";
  // Opened for appending with sharing, so overlapping starts all land.
  for (int attempt = 0; attempt < 50; ++attempt) {
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      Sleep(20);
      continue;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    break;
  }
  return 0;
}
