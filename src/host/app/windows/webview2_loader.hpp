#pragma once
// Finds the installed Evergreen WebView2 runtime and starts its environment,
// without the SDK's loader DLL: the program is one executable and carries no
// runtime of its own.
#include <WebView2.h>
#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kovatune::host::app::webview2 {

// Oldest runtime build with every interface the shell uses
// (ICoreWebView2Controller4::put_AllowExternalDrop is the newest of them).
inline constexpr unsigned kMinimumBuild = 1343;

struct RuntimeClient {
  std::wstring dll_path;  // ...\EBWebView\x64\EmbeddedBrowserWebView.dll
  std::wstring version;   // "131.0.2903.40"
};

// "a.b.c.d", each part decimal; nullopt for anything else.
std::optional<std::array<unsigned, 4>> parse_version(std::wstring_view text);

// The runtime registered per machine (both registry views), else per user;
// nullopt when none is registered with a build of at least kMinimumBuild and
// an existing client DLL.
std::optional<RuntimeClient> find_runtime();

// Loads the client DLL (kept for the rest of the run) and asks it for an
// environment whose profile lives in `user_data_folder`. The handler is
// called once, now or later from the message loop.
HRESULT create_environment(const RuntimeClient& client, const std::wstring& user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace kovatune::host::app::webview2
