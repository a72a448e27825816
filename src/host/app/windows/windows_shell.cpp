// Windows shell: one frameless Win32 window whose client area holds a
// WebView2 view showing the embedded page on the private origin.
// The system headers need windows.h first, and the IIDs follow WebView2.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wrl/client.h>
#include <WebView2.h>
#include <webview2_uuids.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/wide_text.hpp"
#include "host/app/app_config.hpp"
#include "host/app/assets/asset_server.hpp"
#include "host/app/page_protocol.hpp"
#include "host/app/shell_backend.hpp"
#include "host/app/windows/maximize_rule.hpp"
#include "host/app/windows/webview2_loader.hpp"

namespace kovatune::host::app {
namespace {

using Microsoft::WRL::ComPtr;

// Attribute 20 from Windows 10 20H1 on; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr int kResizeBorder = 5;             // logical px of a window edge that resizes
constexpr UINT kRunQueued = WM_APP + 1;      // run work handed to the UI thread
constexpr UINT kRestartEngine = WM_APP + 2;  // the browser process is gone
constexpr UINT kReloadPage = WM_APP + 3;     // the page's process is gone or hung
constexpr int kBaseDpi = USER_DEFAULT_SCREEN_DPI;
constexpr wchar_t kWindowClass[] = L"KovatuneIdentificadorMain";
// The page's own background (--bg), painted by the window and the web view
// until the page draws: no frame of another colour ever shows.
constexpr BYTE kPageRed = 0x09, kPageGreen = 0x09, kPageBlue = 0x0b;

// Creating the environment and the controller is retried with a growing pause
// for this long (the runtime may still be installing or updating, a previous
// instance may still hold the profile); one creation call that never answers
// ends the start after kCallbackBound.
constexpr auto kCreationRetryFor = std::chrono::seconds(10);
constexpr auto kCallbackBound = std::chrono::seconds(15);
// The window is shown when the first page has loaded, or after this long.
constexpr auto kShowBound = std::chrono::seconds(3);
// The browser process is started again at most this many times in this long.
constexpr int kEngineRestarts = 3;
constexpr auto kEngineRestartWindow = std::chrono::minutes(5);

constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT_PTR kCallbackTimer = 2;
constexpr UINT_PTR kShowTimer = 3;

using Clock = std::chrono::steady_clock;

UINT millis(std::chrono::milliseconds ms) { return static_cast<UINT>(ms.count()); }

// Takes a string the runtime allocated with CoTaskMemAlloc.
std::wstring take_co_string(LPWSTR text) {
  std::wstring out = text != nullptr ? text : L"";
  CoTaskMemFree(text);
  return out;
}

std::string hresult_text(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

// --- functions newer than the oldest Windows 10 -----------------------------

// Windows 10 1507 (still served by WebView2) lacks the per-monitor DPI
// functions of later builds; a static import of one stops the program before
// main with "entry point not found". They are looked up here instead.
template <class Function>
Function system_function(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  if (loaded == nullptr) loaded = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loaded == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

// Windows 8.1's shcore values, so its header is not needed.
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kEffectiveDpi = 0;

void become_per_monitor_dpi_aware() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (const auto set_context =
          system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
  }
  // 1507 and 1607: per-monitor awareness of Windows 8.1 (no scaled dialogs).
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (const auto set_awareness =
          system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
    set_awareness(kProcessPerMonitorDpiAware);
  }
}

UINT dpi_of_window(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  static const auto for_window = system_function<ForWindow>(L"user32.dll", "GetDpiForWindow");
  if (for_window != nullptr) return for_window(window);
  using ForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto for_monitor = system_function<ForMonitor>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (for_monitor != nullptr &&
      SUCCEEDED(for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x,
                            &y))) {
    return x;
  }
  return 0;
}

// --- COM callbacks from lambdas -------------------------------------------

// COM interfaces have no virtual destructor; a handler is only ever deleted
// as itself, from its own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Method>
struct InvokeSignature;
template <class C, class... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE C::*)(Args...)> {
  using Function = std::function<HRESULT(Args...)>;
  template <class Interface>
  class Handler final : public Interface {
   public:
    explicit Handler(Function fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
      if (out == nullptr) return E_POINTER;
      if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
      }
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
      const ULONG left = --refs_;
      if (left == 0) delete this;
      return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
      try {
        return fn_(args...);
      } catch (...) {
        return E_FAIL;
      }
    }

   private:
    std::atomic<ULONG> refs_{1};
    Function fn_;
  };
};

#pragma GCC diagnostic pop

// A reference-counted handler object for one of WebView2's callback
// interfaces; the runtime keeps it alive as long as it needs it.
template <class Interface, class Fn>
ComPtr<Interface> callback(Fn&& fn) {
  using Signature = InvokeSignature<decltype(&Interface::Invoke)>;
  using Handler = typename Signature::template Handler<Interface>;
  ComPtr<Interface> out;
  out.Attach(new Handler(typename Signature::Function(std::forward<Fn>(fn))));
  return out;
}

// --- private origin ---------------------------------------------------------

// The path of a private-origin URI ("/a/x.js" of ".../a/x.js?v#top"), or
// nullopt for any other address.
std::optional<std::string> private_path(std::string_view uri) {
  const std::string_view origin = kOrigin;
  if (uri.substr(0, origin.size()) != origin) return std::nullopt;
  std::string_view rest = uri.substr(origin.size());
  if (rest.empty()) return std::string("/");
  if (rest.front() != '/') return std::nullopt;  // "http://kovatune.localhost.evil/"
  rest = rest.substr(0, rest.find_first_of("?#"));
  return std::string(rest);
}

// --- the missing runtime ----------------------------------------------------

void show_error_dialog(HWND owner, const wchar_t* instruction, const wchar_t* content) {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = instruction;
  config.pszContent = content;
  // A link in the dialog opens in the system's browser.
  config.pfCallback = [](HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) -> HRESULT {
    if (notification == TDN_HYPERLINK_CLICKED) {
      ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr,
                    SW_SHOWNORMAL);
    }
    return S_OK;
  };
  int button = 0;
  TaskDialogIndirect(&config, &button, nullptr, nullptr);
}

void show_missing_runtime_dialog(HWND owner = nullptr) {
  show_error_dialog(
      owner, L"The Microsoft Edge WebView2 Runtime is missing.",
      L"Kovatune Identificador needs the Microsoft Edge WebView2 Runtime, which was not found "
      L"on this computer.\n\n"
      L"Download the Evergreen Runtime from "
      L"<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
      L"https://developer.microsoft.com/microsoft-edge/webview2/</a>, install it and start the "
      L"program again.\n\n"
      L"The runtime may be installed for another user account only; it must be installed for "
      L"this account or for all users.");
}

void show_engine_failed_dialog(HWND owner, const std::string& detail) {
  const std::wstring content =
      L"Kovatune Identificador could not start the Microsoft Edge WebView2 Runtime that shows "
      L"its window (" +
      wide(detail) +
      L").\n\nClose the program, wait a moment and start it again. If this keeps happening, "
      L"restart the computer or repair the runtime from Settings > Apps.";
  show_error_dialog(owner, L"The program's window could not be shown.", content.c_str());
}

// A registered runtime whose browser files are gone answers with these.
bool runtime_files_missing(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT);
}

// The profile folder cannot be used by this process: no access (another
// account's folder, "Run as administrator"), or still held by an instance
// that is closing or runs with other rights.
bool profile_unusable(HRESULT hr) {
  return hr == E_ACCESSDENIED || hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) ||
         hr == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION) ||
         hr == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) ||
         hr == HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
}

// --- work handed to the UI thread -------------------------------------------

// Answers of the data commands come from worker threads; the web view is only
// touched on the UI thread, so they queue here and the window runs them.
class UiQueue {
 public:
  void attach(HWND window) {
    const std::lock_guard lock(mutex_);
    window_ = window;
  }
  void post(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr) return;  // the window is gone: nowhere to answer
    jobs_.push_back(std::move(job));
    PostMessageW(window_, kRunQueued, 0, 0);
  }
  void run_all() {
    std::deque<std::function<void()>> jobs;
    {
      const std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
  }
  void detach() {
    const std::lock_guard lock(mutex_);
    window_ = nullptr;
    jobs_.clear();
  }

 private:
  std::mutex mutex_;
  HWND window_ = nullptr;
  std::deque<std::function<void()>> jobs_;
};

// --- the shell ----------------------------------------------------------------

class WinShell final : public ShellBackend {
 public:
  WinShell() = default;
  WinShell(const WinShell&) = delete;
  WinShell& operator=(const WinShell&) = delete;

  ~WinShell() override { teardown(); }

  void build(const ShellSetup& setup) override {
    bridge_ = setup.bridge;
    key_ = setup.bridge_key;
    page_script_ = wide(setup.page_script);
    ui_thread_ = GetCurrentThreadId();

    // Per-monitor DPI awareness is set here, not in the manifest; on a
    // system without it the window is simply scaled by the system.
    become_per_monitor_dpi_aware();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) throw StartupError("falha ao iniciar COM (" + hresult_text(com) + ")");
    com_ready_ = true;

    // Before any window: without a runtime the dialog is all the user sees.
    const auto runtime = webview2::find_runtime();
    if (!runtime) {
      show_missing_runtime_dialog();
      throw StartupError("o runtime WebView2 não está instalado");
    }
    runtime_ = *runtime;

    create_window();
    profile_ = profile_folder();
    start_engine();
    // The runtime answers through the message loop; the window stays hidden
    // until the first page has loaded, so a failure leaves nothing on screen
    // and the user never sees the view's default white.
    MSG msg;
    while (phase_ == Phase::starting || phase_ == Phase::loading) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        failure_ = "o laço de eventos terminou durante a criação da janela";
        phase_ = Phase::failed;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (phase_ == Phase::failed) {
      if (engine_failure_ == EngineFailure::runtime_missing) show_missing_runtime_dialog();
      if (engine_failure_ == EngineFailure::engine) show_engine_failed_dialog(nullptr, failure_);
      teardown();
      throw StartupError(failure_);
    }
  }

  int run() override {
    MSG msg;
    BOOL got = 0;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    teardown();
    // The engine failed for good after the window was up: the dialog has been
    // shown; the same text as a failed start, and a failure status. Returned,
    // not thrown, so main() ends at once as after any close.
    if (phase_ == Phase::failed) {
      std::fprintf(stderr, "%.*s%s\n", static_cast<int>(kStartupErrorPrefix.size()),
                   kStartupErrorPrefix.data(), failure_.c_str());
      return 1;
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
  }

 private:
  // starting: creating the environment and controller; loading: the first
  // page is loading in the hidden window; shown; failed: failure_ says why.
  enum class Phase { starting, loading, shown, failed };
  enum class EngineFailure { none, engine, runtime_missing };

  // The web view objects go before COM does, the controller closed first,
  // while its parent window still exists.
  void teardown() {
    queue_->detach();
    release_engine();
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    if (com_ready_) CoUninitialize();
    com_ready_ = false;
  }

  // --- window -----------------------------------------------------------------

  void create_window() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The icon group at the system's large-icon size; the app starts without
    // it when it cannot be loaded.
    int side_x = GetSystemMetrics(SM_CXICON);
    int side_y = GetSystemMetrics(SM_CYICON);
    if (side_x < 1) side_x = 32;
    if (side_y < 1) side_y = 32;
    auto* icon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(32512), IMAGE_ICON, side_x, side_y, 0));

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &WinShell::window_proc;
    window_class.hInstance = instance;
    window_class.hIcon = icon;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Shows while the web view is being made again after its browser ended.
    window_class.hbrBackground = CreateSolidBrush(RGB(kPageRed, kPageGreen, kPageBlue));
    window_class.lpszClassName = kWindowClass;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw StartupError("não foi possível registrar a classe da janela (" +
                         std::to_string(GetLastError()) + ")");
    }

    const std::wstring title = wide(kMainWindow.title);
    // The full frame style keeps the system's behaviour (snap, minimize and
    // maximize animations, the taskbar button); WM_NCCALCSIZE takes the
    // frame away again.
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              instance, this);
    if (window_ == nullptr) {
      throw StartupError("não foi possível criar a janela (" + std::to_string(GetLastError()) +
                         ")");
    }
    queue_->attach(window_);
    if (icon != nullptr) {
      SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }

    const BOOL dark = kMainWindow.dark_theme ? TRUE : FALSE;
    DwmSetWindowAttribute(window_, kImmersiveDarkMode, &dark, sizeof dark);
    // A frame margin of one pixel keeps the system drop shadow of the
    // frameless window.
    const MARGINS margins{0, 0, 1, 0};
    DwmExtendFrameIntoClientArea(window_, &margins);
    place_restored();
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The restored size, centred on the work area of the window's monitor
  // (never larger than that area); the window opens maximized over it.
  void place_restored() {
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const RECT work = info.rcWork;
    const UINT dpi = window_dpi();
    const int work_w = work.right - work.left, work_h = work.bottom - work.top;
    const int w = std::min(MulDiv(kMainWindow.width, static_cast<int>(dpi), kBaseDpi), work_w);
    const int h = std::min(MulDiv(kMainWindow.height, static_cast<int>(dpi), kBaseDpi), work_h);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_, &placement);
    // Workspace coordinates: relative to the work area's corner.
    const int x = (work_w - w) / 2 + (work.left - info.rcMonitor.left);
    const int y = (work_h - h) / 2 + (work.top - info.rcMonitor.top);
    placement.rcNormalPosition = RECT{x, y, x + w, y + h};
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(window_, &placement);
  }

  // Shown once, when the first page has loaded (or kShowBound passed).
  void show_window() {
    if (window_ == nullptr) return;
    KillTimer(window_, kShowTimer);
    if (phase_ != Phase::loading) return;
    phase_ = Phase::shown;
    ShowWindow(window_, kMainWindow.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // The first ShowWindow of a process may take the starter's show mode
    // (a shortcut's "normal window") instead of the one asked for.
    if (kMainWindow.maximized && !IsZoomed(window_)) ShowWindow(window_, SW_MAXIMIZE);
    SetForegroundWindow(window_);
    layout();
    if (controller_ != nullptr) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  UINT window_dpi() const {
    const UINT dpi = window_ != nullptr ? dpi_of_window(window_) : 0;
    return dpi != 0 ? dpi : static_cast<UINT>(kBaseDpi);
  }

  int scaled(int logical) const {
    return MulDiv(logical, static_cast<int>(window_dpi()), kBaseDpi);
  }

  bool resizable() const { return !IsZoomed(window_) && !IsIconic(window_); }

  // The web view fills the whole client area; the restored window's edges
  // are found by the host's script in the page (see resize_request).
  void layout() {
    // Minimized, the view keeps its size for the restore.
    if (controller_ == nullptr || window_ == nullptr || IsIconic(window_)) return;
    RECT bounds{};
    GetClientRect(window_, &bounds);
    controller_->put_Bounds(bounds);
    send_frame_event();
  }

  // Only reached where there is no web view: while it is being made.
  LRESULT hit_test(LPARAM lparam) const {
    if (IsZoomed(window_)) return HTCLIENT;
    POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    RECT window{};
    GetWindowRect(window_, &window);
    const int edge = scaled(kResizeBorder);
    const bool left = point.x < window.left + edge, right = point.x >= window.right - edge;
    const bool top = point.y < window.top + edge, bottom = point.y >= window.bottom - edge;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    return HTCLIENT;
  }

  static ScreenRect screen_rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

  // The monitor `monitor`'s whole and work areas and the primary monitor's
  // whole area; false when the system cannot say.
  static bool monitor_areas(HMONITOR monitor, ScreenRect& whole, ScreenRect& work,
                            ScreenRect& primary) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    MONITORINFO primary_info{};
    primary_info.cbSize = sizeof primary_info;
    if (!GetMonitorInfoW(monitor, &info) ||
        !GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary_info)) {
      return false;
    }
    whole = screen_rect(info.rcMonitor);
    work = screen_rect(info.rcWork);
    primary = screen_rect(primary_info.rcMonitor);
    return true;
  }

  void min_max_info(MINMAXINFO* info) const {
    // The window has no frame, so its outer size is its inner size.
    info->ptMinTrackSize.x = scaled(kMainWindow.min_width);
    info->ptMinTrackSize.y = scaled(kMainWindow.min_height);
    // Maximized means the monitor's work area exactly: never over the
    // taskbar, never past the monitor's edges, whichever monitor is primary.
    ScreenRect whole, work, primary;
    if (monitor_areas(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), whole, work, primary)) {
      const MaximizeAnswer answer = maximize_answer(primary, whole, work);
      info->ptMaxSize = POINT{answer.max_size.x, answer.max_size.y};
      info->ptMaxPosition = POINT{answer.max_position.x, answer.max_position.y};
      info->ptMaxTrackSize = POINT{answer.max_track_size.x, answer.max_track_size.y};
    }
  }

  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      auto* creating = static_cast<WinShell*>(create->lpCreateParams);
      // Messages of the creation itself already ask for the window's DPI
      // and monitor.
      creating->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creating));
    }
    auto* self = reinterpret_cast<WinShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(window, message, wparam, lparam);
  }

  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_NCCALCSIZE:
        // The whole window is client area: no title bar, no frame.
        if (wparam != 0) return 0;
        break;
      case WM_NCHITTEST:
        return hit_test(lparam);
      case WM_GETMINMAXINFO:
        min_max_info(reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
      case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        if ((pos->flags & SWP_NOSIZE) != 0 || IsIconic(window)) break;
        if (IsZoomed(window)) {
          // Whatever the system made of the answer above, maximized is the
          // work area of the monitor the window goes to.
          const RECT target{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
          ScreenRect whole, work, primary;
          if ((pos->flags & SWP_NOMOVE) == 0 &&
              monitor_areas(MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST), whole, work,
                            primary)) {
            pos->x = work.left;
            pos->y = work.top;
            pos->cx = work.width();
            pos->cy = work.height();
          }
          break;
        }
        // The minimum above only binds the system's own sizing loop; a size
        // set from outside it (a window manager under Wine, a tool calling
        // SetWindowPos) is held to the same minimum here.
        pos->cx = std::max(pos->cx, scaled(kMainWindow.min_width));
        pos->cy = std::max(pos->cy, scaled(kMainWindow.min_height));
        break;
      }
      case WM_SIZE:
        // Minimized, the engine stops painting and the page sees itself
        // hidden (its motion and polling follow visibility).
        set_view_visible(wparam != SIZE_MINIMIZED);
        layout();
        send_resized_event();
        return 0;
      case WM_MOVE:
      case WM_MOVING:
        if (controller_ != nullptr) controller_->NotifyParentWindowPositionChanged();
        break;
      case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_SETFOCUS:
        if (controller_ != nullptr) {
          controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        }
        break;
      case WM_TIMER:
        on_timer(wparam);
        return 0;
      case kRunQueued:
        queue_->run_all();
        return 0;
      case kReloadPage:
        if (view_ != nullptr) view_->Navigate(wide(std::string(kOrigin) + "/").c_str());
        return 0;
      case kRestartEngine:
        restart_engine();
        return 0;
      case WM_DESTROY:
        queue_->detach();
        release_engine();
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void on_timer(WPARAM timer) {
    KillTimer(window_, timer);
    if (phase_ == Phase::failed) return;
    switch (timer) {
      case kRetryTimer:
        attempt();
        break;
      case kCallbackTimer:
        ++attempt_;  // an answer that still comes is ignored
        release_engine();
        engine_failed("o WebView2 não respondeu em " +
                          std::to_string(std::chrono::seconds(kCallbackBound).count()) + " s",
                      EngineFailure::engine);
        break;
      case kShowTimer:
        show_window();
        break;
      default:
        break;
    }
  }

  void set_view_visible(bool visible) {
    if (controller_ == nullptr || visible == view_visible_) return;
    view_visible_ = visible;
    controller_->put_IsVisible(visible ? TRUE : FALSE);
  }

  // --- the engine: environment, controller, web view ------------------------------

  std::wstring profile_folder() const {
    // Under the user's local application data, never beside the executable,
    // which may sit in a folder the user cannot write.
    PWSTR base = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
    const std::wstring folder = take_co_string(base);
    if (FAILED(hr) || folder.empty()) {
      throw StartupError("pasta de dados locais do usuário indisponível (" + hresult_text(hr) +
                         ")");
    }
    return folder + L"\\" + wide(kIdentity.identifier);
  }

  // A profile of this run only, for when the usual one cannot be used. Nothing
  // is kept between runs anyway; the runtime may still hold its files when the
  // program ends, so it stays behind in the temporary folder.
  static std::wstring private_profile_folder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder = length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : L".\\";
    if (folder.back() != L'\\') folder += L'\\';
    folder += wide(kIdentity.identifier) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }

  // Starts making the environment and controller; at start-up and after the
  // browser process ended.
  void start_engine() {
    engine_started_ = Clock::now();
    retry_pause_ = std::chrono::milliseconds(250);
    attempt();
  }

  void attempt() {
    const unsigned current = ++attempt_;
    auto on_environment = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this, current](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
          if (current == attempt_) on_environment_created(result, environment);
          return S_OK;
        });
    SetTimer(window_, kCallbackTimer, millis(kCallbackBound), nullptr);
    const HRESULT started = webview2::create_environment(runtime_, profile_, on_environment.Get());
    if (FAILED(started) && current == attempt_) {
      creation_failed(started, "o ambiente WebView2 não pôde ser criado");
    }
  }

  // One attempt failed: try again shortly, in a private profile when the
  // usual one is refused, until kCreationRetryFor has passed.
  void creation_failed(HRESULT hr, const char* what) {
    ++attempt_;
    KillTimer(window_, kCallbackTimer);
    release_engine();
    const std::string text = std::string(what) + " (" + hresult_text(hr) + ")";
    if (runtime_files_missing(hr)) {
      engine_failed("o runtime WebView2 não está instalado", EngineFailure::runtime_missing);
      return;
    }
    auto pause = retry_pause_;
    if (profile_unusable(hr) && !private_profile_) {
      private_profile_ = true;
      profile_ = private_profile_folder();
      pause = std::chrono::milliseconds(USER_TIMER_MINIMUM);
    } else if (Clock::now() - engine_started_ >= kCreationRetryFor) {
      engine_failed(text, EngineFailure::engine);
      return;
    } else {
      retry_pause_ = std::min(retry_pause_ * 2, std::chrono::milliseconds(2000));
    }
    SetTimer(window_, kRetryTimer, millis(pause), nullptr);
  }

  // For good: before the window was shown, build() reports it; after, the
  // dialog shows over the window, which then closes.
  void engine_failed(std::string text, EngineFailure kind) {
    if (phase_ == Phase::failed) return;
    const bool shown = phase_ == Phase::shown;
    failure_ = std::move(text);
    engine_failure_ = kind;
    phase_ = Phase::failed;
    for (const UINT_PTR timer : {kRetryTimer, kCallbackTimer, kShowTimer}) {
      KillTimer(window_, timer);
    }
    release_engine();
    if (!shown) return;
    if (kind == EngineFailure::runtime_missing) {
      show_missing_runtime_dialog(window_);
    } else {
      show_engine_failed_dialog(window_, failure_);
    }
    if (window_ != nullptr) DestroyWindow(window_);
  }

  void release_engine() {
    if (controller_ != nullptr) controller_->Close();
    view_.Reset();
    controller_.Reset();
    environment_.Reset();
    view_visible_ = true;
  }

  // The browser process ended (a crash, an antivirus, Task Manager): a new
  // one in the same window, a few times at most.
  void restart_engine() {
    if (phase_ == Phase::failed) return;
    const auto now = Clock::now();
    std::erase_if(restarts_, [&](Clock::time_point at) { return now - at > kEngineRestartWindow; });
    if (restarts_.size() >= static_cast<std::size_t>(kEngineRestarts)) {
      engine_failed("o processo do WebView2 terminou " + std::to_string(kEngineRestarts + 1) +
                        " vezes seguidas",
                    EngineFailure::engine);
      return;
    }
    restarts_.push_back(now);
    ++document_;
    release_engine();
    start_engine();
  }

  HRESULT on_environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
      creation_failed(FAILED(result) ? result : E_POINTER,
                      "o ambiente WebView2 não pôde ser criado");
      return S_OK;
    }
    environment_ = environment;
    const unsigned current = attempt_;
    auto on_controller = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this, current](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
          if (current == attempt_) {
            on_controller_created(created, controller);
          } else if (controller != nullptr) {
            controller->Close();  // late, for an attempt already given up
          }
          return S_OK;
        });
    const HRESULT hr = environment_->CreateCoreWebView2Controller(window_, on_controller.Get());
    if (FAILED(hr) && current == attempt_) {
      creation_failed(hr, "a visão web não pôde ser criada");
    }
    return S_OK;
  }

  void on_controller_created(HRESULT result, ICoreWebView2Controller* controller) {
    if (FAILED(result) || controller == nullptr) {
      creation_failed(FAILED(result) ? result : E_POINTER, "a visão web não pôde ser criada");
      return;
    }
    controller_ = controller;
    if (FAILED(controller_->get_CoreWebView2(&view_)) || view_ == nullptr) {
      creation_failed(E_NOINTERFACE, "a visão web não está disponível");
      return;
    }
    const HRESULT hr = configure_view();
    if (FAILED(hr)) creation_failed(hr, "a visão web não pôde ser configurada");
  }

  HRESULT configure_view() {
    ComPtr<ICoreWebView2Settings> settings;
    HRESULT hr = view_->get_Settings(&settings);
    if (FAILED(hr)) return hr;
    settings->put_AreDevToolsEnabled(FALSE);
    // No Ctrl +/- or Ctrl+wheel zoom.
    settings->put_IsZoomControlEnabled(FALSE);
    // Files dropped on the window reach the page as drag events (it cancels
    // them) instead of being opened by the view.
    ComPtr<ICoreWebView2Controller4> controller4;
    if (SUCCEEDED(controller_.As(&controller4))) controller4->put_AllowExternalDrop(FALSE);
    // Until the page paints, the view shows the page's background, not white.
    ComPtr<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(controller_.As(&controller2))) {
      controller2->put_DefaultBackgroundColor(
          COREWEBVIEW2_COLOR{255, kPageRed, kPageGreen, kPageBlue});
    }

    const std::wstring filter = wide(std::string(kOrigin) + "/*");
    hr =
        view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(hr)) return hr;
    EventRegistrationToken token{};
    hr = view_->add_WebResourceRequested(
        callback<ICoreWebView2WebResourceRequestedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
              return serve_request(args);
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;
    hr = view_->add_NavigationStarting(
        callback<ICoreWebView2NavigationStartingEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              if (!private_path(utf8(take_co_string(uri)))) {
                args->put_Cancel(TRUE);
              } else {
                // A new document: answers still due to the old one go nowhere.
                ++document_;
              }
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;
    hr = view_->add_NavigationCompleted(
        callback<ICoreWebView2NavigationCompletedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) -> HRESULT {
              show_window();
              send_frame_event();
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;
    // Handled without a new view: the window is dropped. Links leave the page
    // only through open_url.
    hr = view_->add_NewWindowRequested(
        callback<ICoreWebView2NewWindowRequestedEventHandler>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
              args->put_Handled(TRUE);
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;
    hr = view_->add_WebMessageReceived(
        callback<ICoreWebView2WebMessageReceivedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
              // Only the private origin's documents speak to the host; a
              // frame or document of any other origin is not heard at all.
              LPWSTR source = nullptr;
              if (FAILED(args->get_Source(&source))) return S_OK;
              if (!private_path(utf8(take_co_string(source)))) return S_OK;
              LPWSTR text = nullptr;
              if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) {
                on_page_message(utf8(take_co_string(text)));
              }
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;
    hr = view_->add_ProcessFailed(
        callback<ICoreWebView2ProcessFailedEventHandler>(
            [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
              COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
              if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
              // Acted on from the message loop, outside the runtime's call.
              switch (kind) {
                case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
                  ++document_;
                  PostMessageW(window_, kRestartEngine, 0, 0);
                  break;
                case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
                case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
                  ++document_;
                  PostMessageW(window_, kReloadPage, 0, 0);
                  break;
                default:
                  // Helper processes (GPU, utilities) are started again by
                  // the runtime itself.
                  break;
              }
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;

    layout();
    view_visible_ = !IsIconic(window_);
    controller_->put_IsVisible(view_visible_ ? TRUE : FALSE);
    // The page-side scripts go in before the first navigation, so they run
    // before any script of the page.
    const unsigned current = attempt_;
    return view_->AddScriptToExecuteOnDocumentCreated(
        page_script_.c_str(),
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [this, current](HRESULT added, LPCWSTR) -> HRESULT {
              if (current != attempt_ || view_ == nullptr) return S_OK;
              if (FAILED(added)) {
                creation_failed(added, "os scripts da página não puderam ser instalados");
                return S_OK;
              }
              // The runtime has answered every step of the creation.
              KillTimer(window_, kCallbackTimer);
              const std::wstring start = wide(std::string(kOrigin) + "/");
              const HRESULT navigated = view_->Navigate(start.c_str());
              if (FAILED(navigated)) {
                creation_failed(navigated, "a página não pôde ser aberta");
              } else if (phase_ == Phase::starting) {
                phase_ = Phase::loading;
                SetTimer(window_, kShowTimer, millis(kShowBound), nullptr);
              }
              return S_OK;
            })
            .Get());
  }

  HRESULT serve_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(&request))) return S_OK;
    LPWSTR raw_uri = nullptr;
    request->get_Uri(&raw_uri);
    const auto path = private_path(utf8(take_co_string(raw_uri)));
    auto served = path ? assets::serve(assets::embedded_table(), *path) : std::nullopt;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    if (!served) {
      // Only when the table has no page at all: nothing to show.
      environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", &response);
    } else {
      ComPtr<IStream> body;
      body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(served->body.data()),
                                    static_cast<UINT>(served->body.size())));
      const std::wstring headers = L"Content-Type: " + wide(served->mime);
      environment_->CreateWebResourceResponse(body.Get(), 200, L"OK", headers.c_str(), &response);
    }
    if (response != nullptr) args->put_Response(response.Get());
    return S_OK;
  }

  // --- page requests --------------------------------------------------------

  // UI thread only. `document` is the page the request came from; an answer
  // for a page since replaced (reloaded, or its engine started again) is
  // dropped, so it can never settle a call of the new page, whose ids start
  // over.
  void answer(std::uint64_t id, bool ok, std::string_view value_json, std::uint64_t document) {
    if (view_ == nullptr || window_ == nullptr || document != document_) return;
    view_->PostWebMessageAsJson(wide(numbered_reply(id, ok, value_json)).c_str());
  }

  void send_resized_event() {
    if (view_ != nullptr) view_->PostWebMessageAsJson(L"{\"event\":\"resized\"}");
  }

  // Tells the host's script in the page whether the window's edges resize.
  void send_frame_event() {
    if (view_ == nullptr || window_ == nullptr) return;
    view_->PostWebMessageAsJson(resizable() ? L"{\"event\":\"frame\",\"resizable\":true}"
                                            : L"{\"event\":\"frame\",\"resizable\":false}");
  }

  void on_page_message(const std::string& text) {
    if (const auto edge = resize_request(text, key_)) {
      start_resizing(*edge);
      return;
    }
    // Without an id there is no way to answer; the request is dropped.
    const auto id = page_message_id(text);
    if (!id) return;
    PageRequest request = parse_page_message(text, key_);
    if (auto* refusal = std::get_if<Refusal>(&request)) {
      answer(*id, false, Json(refusal->reason).dump(), document_);
    } else if (auto* window_request = std::get_if<WindowRequest>(&request)) {
      run_window_op(window_request->op, *id);
    } else {
      invoke(std::get<InvokeRequest>(request), *id);
    }
  }

  void invoke(const InvokeRequest& request, std::uint64_t id) {
    auto queue = queue_;
    const DWORD ui_thread = ui_thread_;
    const std::uint64_t document = document_;
    auto reply = [this, queue, ui_thread, id, document](BridgeAnswer result) {
      if (GetCurrentThreadId() == ui_thread) {
        // live_stats and open_url: answered before anything else runs.
        answer(id, result.ok, result.json, document);
        return;
      }
      queue->post([this, id, document, result = std::move(result)] {
        answer(id, result.ok, result.json, document);
      });
    };
    try {
      bridge_->handle(request.command, request.args_json, reply);
    } catch (const std::exception&) {
      answer(id, false, Json("falha interna do host").dump(), document);
    }
  }

  // Whether the primary button is down now.
  static bool pointer_pressed() {
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(button) & 0x8000) != 0;
  }

  // The press is still held in the web view: hand it to the system's own move
  // or size loop as a press on that part of a frame.
  void hand_press_to_system(WPARAM hit) {
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();
    PostMessageW(window_, WM_NCLBUTTONDOWN, hit, MAKELPARAM(at.x, at.y));
  }

  void start_resizing(ResizeEdge edge) {
    if (window_ == nullptr || !resizable() || !pointer_pressed()) return;
    switch (edge) {
      case ResizeEdge::left:
        hand_press_to_system(HTLEFT);
        break;
      case ResizeEdge::right:
        hand_press_to_system(HTRIGHT);
        break;
      case ResizeEdge::top:
        hand_press_to_system(HTTOP);
        break;
      case ResizeEdge::bottom:
        hand_press_to_system(HTBOTTOM);
        break;
      case ResizeEdge::top_left:
        hand_press_to_system(HTTOPLEFT);
        break;
      case ResizeEdge::top_right:
        hand_press_to_system(HTTOPRIGHT);
        break;
      case ResizeEdge::bottom_left:
        hand_press_to_system(HTBOTTOMLEFT);
        break;
      case ResizeEdge::bottom_right:
        hand_press_to_system(HTBOTTOMRIGHT);
        break;
    }
  }

  void run_window_op(WindowOp op, std::uint64_t id) {
    switch (op) {
      case WindowOp::minimize:
        ShowWindow(window_, SW_MINIMIZE);
        break;
      case WindowOp::toggle_maximize:
        ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
        break;
      case WindowOp::close:
        answer(id, true, "null", document_);
        // Let the answer leave before the window goes.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
      case WindowOp::start_dragging:
        if (pointer_pressed()) hand_press_to_system(HTCAPTION);
        break;
      case WindowOp::is_maximized:
        answer(id, true, IsZoomed(window_) ? "true" : "false", document_);
        return;
    }
    answer(id, true, "null", document_);
  }

  CommandBridge* bridge_ = nullptr;
  std::string key_;
  std::wstring page_script_;
  DWORD ui_thread_ = 0;
  bool com_ready_ = false;
  Phase phase_ = Phase::starting;
  EngineFailure engine_failure_ = EngineFailure::none;
  std::string failure_;
  HWND window_ = nullptr;
  std::shared_ptr<UiQueue> queue_ = std::make_shared<UiQueue>();
  webview2::RuntimeClient runtime_;
  std::wstring profile_;
  bool private_profile_ = false;
  unsigned attempt_ = 0;  // callbacks of an earlier attempt are ignored
  Clock::time_point engine_started_;
  std::chrono::milliseconds retry_pause_{250};
  std::vector<Clock::time_point> restarts_;
  std::uint64_t document_ = 0;  // bumped whenever the page's document changes
  bool view_visible_ = true;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
};

}  // namespace

std::unique_ptr<ShellBackend> make_shell_backend() { return std::make_unique<WinShell>(); }

}  // namespace kovatune::host::app
