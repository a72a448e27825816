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

#include "common/json.hpp"
#include "common/wide_text.hpp"
#include "host/app/app_config.hpp"
#include "host/app/assets/asset_server.hpp"
#include "host/app/page_protocol.hpp"
#include "host/app/shell_backend.hpp"
#include "host/app/windows/webview2_loader.hpp"

namespace kovatune::host::app {
namespace {

using Microsoft::WRL::ComPtr;

// Attribute 20 from Windows 10 20H1 on; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr int kResizeBorder = 5;         // logical px of the restored window's edge that resizes
constexpr UINT kRunQueued = WM_APP + 1;  // run work handed to the UI thread
constexpr int kBaseDpi = USER_DEFAULT_SCREEN_DPI;
constexpr wchar_t kWindowClass[] = L"KovatuneIdentificadorMain";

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

void show_missing_runtime_dialog() {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"The Microsoft Edge WebView2 Runtime is missing.";
  config.pszContent =
      L"Kovatune Identificador needs the Microsoft Edge WebView2 Runtime, which was not found "
      L"on this computer.\n\n"
      L"Download the Evergreen Runtime from "
      L"<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
      L"https://developer.microsoft.com/microsoft-edge/webview2/</a>, install it and start the "
      L"program again.\n\n"
      L"The runtime may be installed for another user account only; it must be installed for "
      L"this account or for all users.";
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

  ~WinShell() override {
    queue_->detach();
    if (window_ != nullptr) DestroyWindow(window_);
    if (com_ready_) CoUninitialize();
  }

  void build(const ShellSetup& setup) override {
    bridge_ = setup.bridge;
    key_ = setup.bridge_key;
    page_script_ = wide(setup.page_script);
    ui_thread_ = GetCurrentThreadId();

    // Per-monitor DPI awareness is set here, not in the manifest; on a
    // system without it the window is simply scaled by the system.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) throw StartupError("falha ao iniciar COM (" + hresult_text(com) + ")");
    com_ready_ = true;

    // Before any window: without a runtime the dialog is all the user sees.
    const auto runtime = webview2::find_runtime();
    if (!runtime) {
      show_missing_runtime_dialog();
      throw StartupError("o runtime WebView2 não está instalado");
    }

    create_window();
    const std::wstring profile = profile_folder();
    auto on_environment = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
          return on_environment_created(result, environment);
        });
    const HRESULT started = webview2::create_environment(*runtime, profile, on_environment.Get());
    if (FAILED(started)) {
      fail("o WebView2 não pôde ser iniciado (" + hresult_text(started) + ")");
    }
    // The runtime answers through the message loop; the window stays hidden
    // until the web view exists, so a failure leaves nothing on screen.
    MSG msg;
    while (phase_ == Phase::starting) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        fail("o laço de eventos terminou durante a criação da janela");
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (phase_ == Phase::failed) {
      queue_->detach();
      DestroyWindow(window_);
      window_ = nullptr;
      throw StartupError(failure_);
    }
    ShowWindow(window_, kMainWindow.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // The first ShowWindow of a process may take the starter's show mode
    // (a shortcut's "normal window") instead of the one asked for.
    if (kMainWindow.maximized && !IsZoomed(window_)) ShowWindow(window_, SW_MAXIMIZE);
    SetForegroundWindow(window_);
    layout();
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  int run() override {
    MSG msg;
    BOOL got = 0;
    while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 1;
  }

 private:
  enum class Phase { starting, ready, failed };

  void fail(std::string text) {
    if (phase_ != Phase::starting) return;
    failure_ = std::move(text);
    phase_ = Phase::failed;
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
    // Shows only in the restored window's resize edge, around the web view.
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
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

  UINT window_dpi() const {
    const UINT dpi = window_ != nullptr ? GetDpiForWindow(window_) : 0;
    return dpi != 0 ? dpi : static_cast<UINT>(kBaseDpi);
  }

  int scaled(int logical) const {
    return MulDiv(logical, static_cast<int>(window_dpi()), kBaseDpi);
  }

  // The web view fills the client area; the restored window keeps a thin edge
  // of its own around it where the pointer resizes the window.
  void layout() {
    if (controller_ == nullptr || window_ == nullptr) return;
    RECT bounds{};
    GetClientRect(window_, &bounds);
    if (!IsZoomed(window_) && !IsIconic(window_)) {
      const int edge = scaled(kResizeBorder);
      InflateRect(&bounds, -edge, -edge);
      if (bounds.right < bounds.left) bounds.right = bounds.left;
      if (bounds.bottom < bounds.top) bounds.bottom = bounds.top;
    }
    controller_->put_Bounds(bounds);
  }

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

  void min_max_info(MINMAXINFO* info) const {
    // The window has no frame, so its outer size is its inner size.
    info->ptMinTrackSize.x = scaled(kMainWindow.min_width);
    info->ptMinTrackSize.y = scaled(kMainWindow.min_height);
    // Maximized means the monitor's work area exactly: never over the
    // taskbar, and no frame hanging past the monitor's edges.
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO monitor_info{};
    monitor_info.cbSize = sizeof monitor_info;
    if (GetMonitorInfoW(monitor, &monitor_info)) {
      const RECT work = monitor_info.rcWork, whole = monitor_info.rcMonitor;
      info->ptMaxPosition.x = work.left - whole.left;
      info->ptMaxPosition.y = work.top - whole.top;
      info->ptMaxSize.x = work.right - work.left;
      info->ptMaxSize.y = work.bottom - work.top;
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
        // Only reached where the web view is not: the restored window's edge.
        return hit_test(lparam);
      case WM_GETMINMAXINFO:
        min_max_info(reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
      case WM_WINDOWPOSCHANGING: {
        // The minimum above only binds the system's own sizing loop; a size
        // set from outside it (a window manager under Wine, a tool calling
        // SetWindowPos) is held to the same minimum here.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        if ((pos->flags & SWP_NOSIZE) == 0 && !IsIconic(window) && !IsZoomed(window)) {
          pos->cx = std::max(pos->cx, scaled(kMainWindow.min_width));
          pos->cy = std::max(pos->cy, scaled(kMainWindow.min_height));
        }
        break;
      }
      case WM_SIZE:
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
      case kRunQueued:
        queue_->run_all();
        return 0;
      case WM_DESTROY:
        queue_->detach();
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  // --- web view -----------------------------------------------------------------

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

  HRESULT on_environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || environment == nullptr) {
      fail("o ambiente WebView2 não pôde ser criado (" + hresult_text(result) + ")");
      return S_OK;
    }
    environment_ = environment;
    auto on_controller = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this](HRESULT created, ICoreWebView2Controller* controller) -> HRESULT {
          on_controller_created(created, controller);
          return S_OK;
        });
    const HRESULT hr = environment_->CreateCoreWebView2Controller(window_, on_controller.Get());
    if (FAILED(hr)) fail("a visão web não pôde ser criada (" + hresult_text(hr) + ")");
    return S_OK;
  }

  void on_controller_created(HRESULT result, ICoreWebView2Controller* controller) {
    if (phase_ != Phase::starting) return;
    if (FAILED(result) || controller == nullptr) {
      fail("a visão web não pôde ser criada (" + hresult_text(result) + ")");
      return;
    }
    controller_ = controller;
    if (FAILED(controller_->get_CoreWebView2(&view_)) || view_ == nullptr) {
      fail("a visão web não está disponível");
      return;
    }
    const HRESULT hr = configure_view();
    if (FAILED(hr)) fail("a visão web não pôde ser configurada (" + hresult_text(hr) + ")");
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
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
              LPWSTR uri = nullptr;
              args->get_Uri(&uri);
              if (!private_path(utf8(take_co_string(uri)))) args->put_Cancel(TRUE);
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
              LPWSTR text = nullptr;
              if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) {
                on_page_message(utf8(take_co_string(text)));
              }
              return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return hr;

    layout();
    controller_->put_IsVisible(TRUE);
    // The page-side scripts go in before the first navigation, so they run
    // before any script of the page.
    return view_->AddScriptToExecuteOnDocumentCreated(
        page_script_.c_str(),
        callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [this](HRESULT added, LPCWSTR) -> HRESULT {
              if (FAILED(added)) {
                fail("os scripts da página não puderam ser instalados (" + hresult_text(added) +
                     ")");
                return S_OK;
              }
              const std::wstring start = wide(std::string(kOrigin) + "/");
              const HRESULT navigated = view_->Navigate(start.c_str());
              if (FAILED(navigated)) {
                fail("a página não pôde ser aberta (" + hresult_text(navigated) + ")");
              } else if (phase_ == Phase::starting) {
                phase_ = Phase::ready;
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

  // UI thread only.
  void answer(std::uint64_t id, bool ok, std::string_view value_json) {
    if (view_ == nullptr || window_ == nullptr) return;
    view_->PostWebMessageAsJson(wide(numbered_reply(id, ok, value_json)).c_str());
  }

  void send_resized_event() {
    if (view_ != nullptr) view_->PostWebMessageAsJson(L"{\"event\":\"resized\"}");
  }

  void on_page_message(const std::string& text) {
    // Without an id there is no way to answer; the request is dropped.
    const auto id = page_message_id(text);
    if (!id) return;
    PageRequest request = parse_page_message(text, key_);
    if (auto* refusal = std::get_if<Refusal>(&request)) {
      answer(*id, false, Json(refusal->reason).dump());
    } else if (auto* window_request = std::get_if<WindowRequest>(&request)) {
      run_window_op(window_request->op, *id);
    } else {
      invoke(std::get<InvokeRequest>(request), *id);
    }
  }

  void invoke(const InvokeRequest& request, std::uint64_t id) {
    auto queue = queue_;
    const DWORD ui_thread = ui_thread_;
    auto reply = [this, queue, ui_thread, id](BridgeAnswer result) {
      if (GetCurrentThreadId() == ui_thread) {
        // live_stats and open_url: answered before anything else runs.
        answer(id, result.ok, result.json);
        return;
      }
      queue->post([this, id, result = std::move(result)] { answer(id, result.ok, result.json); });
    };
    try {
      bridge_->handle(request.command, request.args_json, reply);
    } catch (const std::exception&) {
      answer(id, false, Json("falha interna do host").dump());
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
        answer(id, true, "null");
        // Let the answer leave before the window goes.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
      case WindowOp::start_dragging: {
        // The press is still held in the web view: hand it to the system's
        // own move loop as a press on a title bar.
        const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
        if ((GetAsyncKeyState(button) & 0x8000) != 0) {
          POINT at{};
          GetCursorPos(&at);
          ReleaseCapture();
          PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
        }
        break;
      }
      case WindowOp::is_maximized:
        answer(id, true, IsZoomed(window_) ? "true" : "false");
        return;
    }
    answer(id, true, "null");
  }

  CommandBridge* bridge_ = nullptr;
  std::string key_;
  std::wstring page_script_;
  DWORD ui_thread_ = 0;
  bool com_ready_ = false;
  Phase phase_ = Phase::starting;
  std::string failure_;
  HWND window_ = nullptr;
  std::shared_ptr<UiQueue> queue_ = std::make_shared<UiQueue>();
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> view_;
};

}  // namespace

std::unique_ptr<ShellBackend> make_shell_backend() { return std::make_unique<WinShell>(); }

}  // namespace kovatune::host::app
