// powershell.exe for the Wine checks. It sits beside the test programs, so
// the runner's bare-name search finds it before Wine's stub. What it does is
// chosen by KOVATUNE_FAKE_PS:
//   argv   print {"args":[...]} (as CommandLineToArgvW decodes them)
//   bytes  write KOVATUNE_FAKE_PS_OUT / _ERR (hex) to stdout / stderr and
//          exit with KOVATUNE_FAKE_PS_EXIT
//   big    1 MiB on stderr and a 1 MiB JSON object on stdout, interleaved
//   hang   start a sleeping grandchild, write its id to KOVATUNE_FAKE_PS_PID,
//          then sleep
//   sleep  sleep
//   handle print {"inherited":true|false}: whether the pipe handle whose
//          value is in KOVATUNE_FAKE_PS_HANDLE reached this process
// Every start also creates the file named by KOVATUNE_FAKE_PS_MARK, if set.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "../check.hpp"
// After windows.h (in check.hpp).
#include <shellapi.h>

namespace {
using namespace kovatune::wine_checks;

void write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 16));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

void write_file(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  write_all(file, bytes);
  CloseHandle(file);
}

}  // namespace

int wmain() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (const auto mark = env(L"KOVATUNE_FAKE_PS_MARK")) write_file(*mark, "started");
  const std::wstring mode = env(L"KOVATUNE_FAKE_PS").value_or(L"");

  if (mode == L"argv") {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; args != nullptr && i < count; ++i) list.push_back(utf8(args[i]));
    if (args != nullptr) LocalFree(args);
    write_all(out, nlohmann::json{{"args", list}}.dump() + "\n");
    return 0;
  }
  if (mode == L"bytes") {
    write_all(out, unhex(utf8(env(L"KOVATUNE_FAKE_PS_OUT").value_or(L""))));
    write_all(err, unhex(utf8(env(L"KOVATUNE_FAKE_PS_ERR").value_or(L""))));
    return _wtoi(env(L"KOVATUNE_FAKE_PS_EXIT").value_or(L"0").c_str());
  }
  if (mode == L"big") {
    // Alternating 64 KiB pieces: a reader that drains one pipe only blocks.
    const std::string piece(1u << 16, 'x');
    const std::string noise(1u << 16, 'e');
    write_all(out, "{\"pad\":\"");
    for (int i = 0; i < 16; ++i) {
      write_all(out, piece);
      write_all(err, noise);
    }
    write_all(out, "\"}\r\n");
    return 3;
  }
  if (mode == L"hang") {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    SetEnvironmentVariableW(L"KOVATUNE_FAKE_PS", L"sleep");
    SetEnvironmentVariableW(L"KOVATUNE_FAKE_PS_MARK", nullptr);
    std::wstring line = L"\"" + self + L"\"";
    // The grandchild holds the output pipes too, as a program started by a
    // script would: only killing the whole tree ends the runner's reads.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &info)) {
      if (const auto pid_file = env(L"KOVATUNE_FAKE_PS_PID")) {
        write_file(*pid_file, std::to_string(info.dwProcessId));
      }
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
    write_all(out, "{\"never\":");
    Sleep(INFINITE);
  }
  if (mode == L"handle") {
    const auto value = std::stoull(utf8(env(L"KOVATUNE_FAKE_PS_HANDLE").value_or(L"0")));
    const auto handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    DWORD flags = 0;
    // Same value, a live handle, a pipe, and not one of the standard three:
    // the parent's pipe came along.
    const bool inherited = handle != out && handle != err &&
                           GetHandleInformation(handle, &flags) != 0 &&
                           GetFileType(handle) == FILE_TYPE_PIPE;
    write_all(out, inherited ? "{\"inherited\":true}" : "{\"inherited\":false}");
    return 0;
  }
  if (mode == L"sleep") Sleep(INFINITE);
  return 0;
}
