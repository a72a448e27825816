/*
 * Finds an installed WebView2 runtime from its registry registration and starts an environment by
 * calling the client DLL's entry directly. find_runtime asks read_folder for the registered folder
 * in each place in turn, and client_in turns a folder into a client: its last path part must parse
 * as a version whose build is new enough, and the x64 client DLL must exist there.
 * create_environment then loads that DLL and calls its entry with the profile folder and the
 * handler.
 */
#include "host/app/windows/webview2_loader.hpp"

#include <vector>

namespace kovatune::host::app::webview2 {
namespace {

// The stable channel's registration, as the runtime's installer writes it.
constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kFolderValue[] = L"EBWebView";

// Signature of the client DLL's entry; runtime type 0 is an installed runtime.
using CreateInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

std::optional<std::wstring> read_folder(HKEY root, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::wstring> out;
  DWORD type = 0;
  DWORD bytes = 0;
  if (RegQueryValueExW(key, kFolderValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
    // The size query gives bytes, and the stored text may lack its terminating null; one extra
    // zeroed wchar_t keeps the copy terminated, e.g. 26 bytes give 14 wchar_t.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, kFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) == ERROR_SUCCESS) {
      // Copying up to the first null drops any trailing nulls the value held.
      out = std::wstring(buffer.data());
    }
  }
  RegCloseKey(key);
  return out;
}

std::optional<RuntimeClient> client_in(const std::wstring& folder) {
  std::wstring trimmed = folder;
  // Trailing separators go first, so "...\131.0.2903.40\" still yields "131.0.2903.40" as its last
  // part.
  while (!trimmed.empty() && (trimmed.back() == L'\\' || trimmed.back() == L'/')) {
    trimmed.pop_back();
  }
  const auto slash = trimmed.find_last_of(L"\\/");
  const std::wstring version = slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
  const auto parts = parse_version(version);
  // The third part is the build: for 131.0.2903.40 it is 2903, which passes the check against
  // 1343.
  if (!parts || (*parts)[2] < kMinimumBuild) return std::nullopt;
  std::wstring dll = trimmed + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
  if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return RuntimeClient{std::move(dll), version};
}

}  // namespace

std::optional<std::array<unsigned, 4>> parse_version(std::wstring_view text) {
  std::array<unsigned, 4> parts{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != L'.') return std::nullopt;
      ++at;
    }
    const std::size_t begin = at;
    unsigned long value = 0;
    // At most nine digits per part keep the value below 10^9, within unsigned; a tenth digit stops
    // the loop, and the dot or end-of-text check after it fails.
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - begin < 9) {
      value = value * 10 + static_cast<unsigned long>(text[at] - L'0');
      ++at;
    }
    // An empty part, as in "1..2.3", is refused.
    if (at == begin) return std::nullopt;
    parts[i] = static_cast<unsigned>(value);
  }
  if (at != text.size()) return std::nullopt;
  return parts;
}

std::optional<RuntimeClient> find_runtime() {
  const std::pair<HKEY, REGSAM> places[] = {
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
      {HKEY_CURRENT_USER, 0},
  };
  // The first place whose folder gives a usable client wins; a registration with an older build or
  // no DLL falls through to the next.
  for (const auto& [root, view] : places) {
    if (const auto folder = read_folder(root, view)) {
      if (auto client = client_in(*folder)) return client;
    }
  }
  return std::nullopt;
}

HRESULT create_environment(const RuntimeClient& client, const std::wstring& user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Kept loaded: the environment's objects live in it for the whole run.
  HMODULE module = LoadLibraryW(client.dll_path.c_str());
  // On a failed load or a missing entry the handler is never called; the caller gets only the
  // returned HRESULT.
  if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  auto create = reinterpret_cast<CreateInternal>(reinterpret_cast<void*>(
      GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (create == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return create(true, 0, user_data_folder.c_str(), nullptr, handler);
}

}  // namespace kovatune::host::app::webview2
