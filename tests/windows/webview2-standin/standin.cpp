// A stand-in for the WebView2 runtime's client DLL (EmbeddedBrowserWebView.dll),
// registered in the Wine prefix the way an installed runtime is. It models the
// environment, controller, web view and settings objects the app's shell
// drives, and plays a scripted page once the shell navigates: asset requests,
// bridge messages with a wrong and the right key, navigations away, a
// new-window request. Everything it sees goes to a log that
// tests/windows/app-wine.sh reads:
//   check <name> ok | check <name> FAIL <detail>   decided here
//   asset <label> <fields...>                      bodies compared by the script
//   posted <json> / note <text>                    for the reader
// Environment: KOVATUNE_STANDIN_LOG (the log file; asset bodies land beside
// it), KOVATUNE_STANDIN_CONTROL (a file the script appends commands to),
// KOVATUNE_STANDIN_FAULTS (failures to play, comma-separated):
//   environment=<HRESULT>:<first>:<count>  creations number first.. (from 1)
//                                          of the environment complete with it
//                                          (may be given more than once)
//   controller=<HRESULT>:<first>:<count>   the same for the controller
//   silent-environment=<first>             from that creation on, never answer
//   profile-denied                         the usual profile folder is refused
//                                          (E_ACCESSDENIED)
#include "com_object.hpp"
#include "common/wide_text.hpp"
// After windows.h (in com_object.hpp).
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace kovatune::standin {
namespace {

using Json = nlohmann::json;

// Asks once for the size, which includes the terminator, then again for the value. The second call
// returns the length without the terminator, so the resize drops the trailing null. An unset
// variable makes the size query return 0 and gives nullopt.
std::optional<std::wstring> env(const wchar_t* name) {
  const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), needed));
  return value;
}

// ------------------------------------------------------------- faults

struct FailureRange {
  // The result reported to the creations the range covers.
  HRESULT hr = S_OK;
  int first = 0;
  int count = 0;
  // Half-open span [first, first + count). For first=2 and count=3, creations 2, 3 and 4 are
  // covered. A count of 0 or less covers nothing, and a value that did not parse also leaves count
  // at 0.
  bool covers(int n) const { return count > 0 && n >= first && n < first + count; }
};

// Several ranges may be given for one kind.
struct FailureRanges {
  std::vector<FailureRange> ranges;
  // Ranges are tried in the order they were given. When two overlap, the first one that covers n
  // decides the HRESULT.
  std::optional<HRESULT> at(int n) const {
    for (const auto& r : ranges) {
      if (r.covers(n)) return r.hr;
    }
    return std::nullopt;
  }
};

// Parsed once from KOVATUNE_STANDIN_FAULTS by faults(). The defaults mean no fault is played.
struct Faults {
  FailureRanges environment;
  FailureRanges controller;
  int silent_environment = 0;  // 0: always answers
  // Set by a bare "profile-denied" item. Any value after '=' is ignored.
  bool profile_denied = false;
};

// "%lx" reads the HRESULT as hex, with or without a 0x prefix. Only when all three fields parse is
// hr stored. count is the last field, so a partial parse leaves count 0 and the range never covers
// anything.
FailureRange parse_range(const std::string& text) {
  FailureRange out;
  unsigned long hr = 0;
  if (std::sscanf(text.c_str(), "%lx:%d:%d", &hr, &out.first, &out.count) == 3) {
    out.hr = static_cast<HRESULT>(hr);
  }
  return out;
}

// A function-local static, so parsing happens on first use only. Later changes to the variable in
// this process are not seen.
const Faults& faults() {
  static const Faults parsed = [] {
    Faults f;
    const std::string text = utf8(env(L"KOVATUNE_STANDIN_FAULTS").value_or(L""));
    std::size_t at = 0;
    // Using <= means the last item, after the final comma or with no comma at all, is still
    // handled. An unset or empty variable yields one empty item that matches no name. For example,
    // "environment=80004005:1:2,profile-denied" gives two items: the range, then the flag.
    while (at <= text.size()) {
      // When no comma is left, find returns npos, and min clamps it to the end of the text.
      const auto end = std::min(text.find(',', at), text.size());
      const std::string item = text.substr(at, end - at);
      const auto eq = item.find('=');
      // With no '=', substr(0, npos) makes the whole item the name and the value stays empty.
      const std::string name = item.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      if (name == "environment") f.environment.ranges.push_back(parse_range(value));
      if (name == "controller") f.controller.ranges.push_back(parse_range(value));
      // atoi gives 0 for text that is not a number, and 0 means the environment always answers.
      if (name == "silent-environment") f.silent_environment = std::atoi(value.c_str());
      if (name == "profile-denied") f.profile_denied = true;
      // Stepping past the comma. After the last item this lands at size()+1 and ends the loop.
      at = end + 1;
    }
    return f;
  }();
  return parsed;
}

// Formats eight upper-case hex digits after "0x". E_ACCESSDENIED, for instance, prints as
// 0x80070005, the form the notes use.
std::string hex_hresult(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

// Out-strings of the WebView2 API belong to the caller, who frees them with
// CoTaskMemFree.
HRESULT co_string(std::wstring_view text, LPWSTR* out) {
  // A null out-pointer is refused before any allocation, so nothing leaks.
  if (out == nullptr) return E_POINTER;
  // Room for the terminator too. "GET" needs 4 wchar_t, which is 8 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // On allocation failure *out is already null, so the caller has nothing to free.
  if (*out == nullptr) return E_OUTOFMEMORY;
  // Copies only the characters, because a string_view need not be null-terminated. The terminator
  // is written separately on the next line.
  std::memcpy(*out, text.data(), text.size() * sizeof(wchar_t));
  (*out)[text.size()] = L'\0';
  return S_OK;
}

// ---------------------------------------------------------------- the log

class Log {
 public:
  // One log per process, opened on the first call. Every journal() call in this file shares it.
  static Log& get() {
    static Log log;
    return log;
  }
  // Asset bodies are written into this folder. With no log variable the path is empty, and the
  // bodies land in the current directory.
  std::filesystem::path folder() const { return path_.parent_path(); }
  // The lock serialises writers, since on_ui failures can be logged from any thread that calls in.
  // Flushing after each line lets the test script read the log while the process is still running,
  // and keeps lines written before a crash.
  void line(const std::string& text) {
    const std::lock_guard lock(mutex_);
    // Without KOVATUNE_STANDIN_LOG the file never opened, and every line is silently dropped.
    if (file_ == nullptr) return;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  // Produces "check <name> ok" or "check <name> FAIL <detail>". The detail is only written when
  // the check fails.
  void check(const std::string& name, bool ok, const std::string& detail = {}) {
    line("check " + name + (ok ? " ok" : " FAIL " + detail));
  }
  // "note" lines are for a human reader. The script decides nothing from them.
  void note(const std::string& text) { line("note " + text); }

 private:
  // Opened in append mode, so lines from earlier processes that share the log survive. Binary mode
  // keeps "\n" from becoming CRLF.
  Log() {
    if (const auto p = env(L"KOVATUNE_STANDIN_LOG")) {
      path_ = *p;
      file_ = _wfopen(path_.c_str(), L"ab");
    }
  }
  // The file is only closed at static destruction, when the process ends normally.
  ~Log() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::mutex mutex_;
  std::filesystem::path path_;
  FILE* file_ = nullptr;
};

// Short name for the shared log.
Log& journal() { return Log::get(); }

// ------------------------------------------------------- the UI thread pump

// Runs work on the thread that created the environment (the shell's UI
// thread), from its own message loop, as the real runtime delivers its
// completions and events.
class Pump {
 public:
  // Sets up the message-only window whose loop runs queued work and the step timer. It must run on
  // the thread that later pumps messages, because posted work and timer ticks are dispatched only
  // there.
  void start() {
    if (hwnd_ != nullptr) return;  // the shell makes a new environment after a crash
    // The thread that first creates an environment becomes the UI thread. on_ui compares every
    // guarded call against it.
    ui_thread_ = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Pump::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KovatuneStandinPump";
    // Registration happens once per process, since the hwnd_ guard above stops a second start.
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a window that is never shown and only receives messages. It belongs to
    // the calling thread, so its messages are dispatched by that thread's loop.
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    // Timer id 1 fires every 20 ms. Each tick polls the scripted steps through the on_tick
    // callback.
    SetTimer(hwnd_, 1, 20, nullptr);
  }
  DWORD ui_thread() const { return ui_thread_; }
  // May be called from any thread. The work is queued under the lock and a WM_APP wakes the UI
  // loop. One WM_APP can drain several items, and a later WM_APP may then find the queue empty,
  // which is harmless.
  void post(std::function<void()> work) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    // Posted rather than sent, so the caller never waits for the work. It runs only once the UI
    // thread's loop dispatches the message.
    PostMessageW(hwnd_, WM_APP, 0, 0);
  }
  // Replaced on every environment request. Only the latest callback runs on the timer.
  void on_tick(std::function<void()> tick) { tick_ = std::move(tick); }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Takes one item under the lock and runs it with the lock released. Work may then post more work
  // without deadlocking, and that new work runs in the same drain.
  void drain() {
    for (;;) {
      std::function<void()> work;
      {
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
    }
  }
  // Null until start(). post() before start would post to a null window.
  HWND hwnd_ = nullptr;
  // 0 until start(). Before that, every on_ui check fails.
  DWORD ui_thread_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::function<void()> tick_;
};

// The single pump of the process. It outlives every environment, so queued work survives the shell
// making a new environment.
Pump& pump() {
  static Pump p;
  return p;
}

// A window procedure must be a plain function, so it reaches the pump through its singleton rather
// than through the window.
LRESULT CALLBACK Pump::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP) {
    pump().drain();
    return 0;
  }
  // Only timer id 1 is set, so every WM_TIMER here is the step tick.
  if (msg == WM_TIMER) {
    if (pump().tick_) pump().tick_();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The real runtime refuses calls from any thread but the one that created the
// web view (RPC_E_WRONG_THREAD). Answers marshalled wrongly show up here.
bool on_ui(const char* method) {
  // Passes when the call comes from the thread that created the first environment. Otherwise it
  // writes a FAIL check naming the method and both thread ids, and returns false. The callers
  // shown go on with the call either way.
  if (GetCurrentThreadId() == pump().ui_thread()) return true;
  journal().check(std::string("ui-thread-") + method, false,
                  "called from thread " + std::to_string(GetCurrentThreadId()) + ", UI thread is " +
                      std::to_string(pump().ui_thread()));
  return false;
}

// --------------------------------------------------------------- events

enum class Event {
  // One value for each add/remove pair the models wire. It is the key of Events' map.
  navigation_starting,
  content_loading,
  source_changed,
  history_changed,
  navigation_completed,
  frame_navigation_starting,
  frame_navigation_completed,
  script_dialog_opening,
  permission_requested,
  process_failed,
  web_message_received,
  new_window_requested,
  document_title_changed,
  contains_full_screen_element_changed,
  web_resource_requested,
  window_close_requested,
  web_resource_response_received,
  dom_content_loaded,
  zoom_factor_changed,
  move_focus_requested,
  got_focus,
  lost_focus,
  accelerator_key_pressed,
  rasterization_scale_changed,
  new_browser_version_available,
};

// Handlers of every event of one object, in registration order.
class Events {
 public:
  // Tokens count up from 1 within one Events instance, across all of its events, so a token is
  // unique for that object. The handler gets a reference of its own, which is dropped when it is
  // removed or when the object dies. A null token pointer is accepted.
  void add(Event e, IUnknown* handler, EventRegistrationToken* token) {
    const std::int64_t t = ++last_;
    handlers_[e].emplace_back(t, Ref<IUnknown>::share(handler));
    if (token != nullptr) token->value = t;
  }
  // An unknown token removes nothing. operator[] may leave an empty list behind for that event,
  // which any() treats as no handler.
  void remove(Event e, EventRegistrationToken token) {
    auto& list = handlers_[e];
    std::erase_if(list, [&](const auto& h) { return h.first == token.value; });
  }
  // True only when the event has at least one handler still registered.
  bool any(Event e) const {
    const auto it = handlers_.find(e);
    return it != handlers_.end() && !it->second.empty();
  }
  // Every handler's Invoke(sender, args).
  void raise(Event e, void* sender, void* args) {
    // An event nobody registered for is skipped without work.
    const auto it = handlers_.find(e);
    if (it == handlers_.end()) return;
    // The copy also holds a reference to each handler, so a handler removed mid-raise is not freed
    // while it runs.
    const auto list = it->second;  // a handler may remove itself
    for (const auto& [token, handler] : list) {
      using Invoke = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, void*, void*);
      Invoke invoke = nullptr;
      // Slot 3 comes right after QueryInterface, AddRef and Release. In each WebView2 event
      // handler interface it is Invoke(This, sender, args), so one untyped call serves every
      // event. Handler results are ignored.
      std::memcpy(&invoke, &reinterpret_cast<void* const*>(handler->lpVtbl)[3], sizeof invoke);
      invoke(handler.get(), sender, args);
    }
  }

 private:
  // Per event, pairs of token and handler kept in registration order, which is the order raise
  // calls them in.
  std::map<Event, std::vector<std::pair<std::int64_t, Ref<IUnknown>>>> handlers_;
  std::int64_t last_ = 0;
};

// The shared add_X slot. T must expose a member named events. A null handler is refused with
// E_INVALIDARG, and nothing is registered.
template <typename T, Event E>
HRESULT STDMETHODCALLTYPE add_event(void* iface, IUnknown* handler, EventRegistrationToken* token) {
  if (handler == nullptr) return E_INVALIDARG;
  self<T>(iface)->events.add(E, handler, token);
  return S_OK;
}

// Removing always reports success, even for a token that was never handed out.
template <typename T, Event E>
HRESULT STDMETHODCALLTYPE remove_event(void* iface, EventRegistrationToken token) {
  self<T>(iface)->events.remove(E, token);
  return S_OK;
}

// Copies the generic add and remove handlers into the two given vtable members bitwise, through
// set_slot. The member types differ only in their interface pointer types.
template <typename T, Event E, typename Vtbl, typename Add, typename Remove>
void wire_event(Vtbl&, Add& add, Remove& remove) {
  set_slot(add, &add_event<T, E>);
  set_slot(remove, &remove_event<T, E>);
}

// ------------------------------------------------- small argument objects

class Deferral final : public ComObject<Deferral> {
 public:
  // Names the object in unmodelled-slot reports and checks.
  static constexpr const char* kKind = "ICoreWebView2Deferral";
  // Null-terminated list that query() walks. QueryInterface for any IID not listed gets
  // E_NOINTERFACE.
  static inline const IID* const kIids[] = {&IID_IUnknown, &IID_ICoreWebView2Deferral, nullptr};
  // The vtable is built once, in a function-local static, and shared by every Deferral. set_vtbl
  // points this object's face at it.
  Deferral() {
    static const ICoreWebView2DeferralVtbl vtbl = [] {
      auto v = base_vtbl<ICoreWebView2DeferralVtbl>();
      // Only marks completion. ResourceArgs::answered reads the flag, and request_asset polls that
      // until it turns true or time runs out.
      v.Complete = [](ICoreWebView2Deferral* This) -> HRESULT {
        self<Deferral>(This)->completed = true;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  // False until Complete is called. Nothing resets it.
  bool completed = false;
};

// A request that is always a GET with no body. Only the URI varies.
class Request final : public ComObject<Request> {
 public:
  static constexpr const char* kKind = "ICoreWebView2WebResourceRequest";
  static inline const IID* const kIids[] = {&IID_IUnknown, &IID_ICoreWebView2WebResourceRequest,
                                            nullptr};
  explicit Request(std::wstring target) : uri(std::move(target)) {
    static const ICoreWebView2WebResourceRequestVtbl vtbl = [] {
      auto v = base_vtbl<ICoreWebView2WebResourceRequestVtbl>();
      v.get_Uri = [](ICoreWebView2WebResourceRequest* This, LPWSTR* out) {
        return co_string(self<Request>(This)->uri, out);
      };
      v.get_Method = [](ICoreWebView2WebResourceRequest*, LPWSTR* out) {
        return co_string(L"GET", out);
      };
      // A GET carries no body, so the stream comes back null with S_OK.
      v.get_Content = [](ICoreWebView2WebResourceRequest*, IStream** out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  std::wstring uri;
};

// Built by CreateWebResourceResponse, or put on the args by the shell. request_asset reads its
// fields directly after the handlers ran.
class Response final : public ComObject<Response> {
 public:
  static constexpr const char* kKind = "ICoreWebView2WebResourceResponse";
  static inline const IID* const kIids[] = {&IID_IUnknown, &IID_ICoreWebView2WebResourceResponse,
                                            nullptr};
  Response() {
    static const ICoreWebView2WebResourceResponseVtbl vtbl = [] {
      auto v = base_vtbl<ICoreWebView2WebResourceResponseVtbl>();
      v.get_Content = [](ICoreWebView2WebResourceResponse* This, IStream** out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        // Copying the Ref takes a reference that the copy drops at scope end. The AddRef below is
        // therefore the caller's one net reference, and a null stream is returned as null.
        auto copy = self<Response>(This)->content;
        *out = copy.get();
        if (*out != nullptr) (*out)->lpVtbl->AddRef(*out);
        return S_OK;
      };
      v.put_Content = [](ICoreWebView2WebResourceResponse* This, IStream* stream) -> HRESULT {
        // Shares the stream, so the response keeps it alive. A null stream clears the content.
        self<Response>(This)->content = Ref<IStream>::share(stream);
        return S_OK;
      };
      v.get_StatusCode = [](ICoreWebView2WebResourceResponse* This, int* out) -> HRESULT {
        *out = self<Response>(This)->status;
        return S_OK;
      };
      v.put_StatusCode = [](ICoreWebView2WebResourceResponse* This, int code) -> HRESULT {
        self<Response>(This)->status = code;
        return S_OK;
      };
      v.get_ReasonPhrase = [](ICoreWebView2WebResourceResponse* This, LPWSTR* out) {
        return co_string(self<Response>(This)->reason, out);
      };
      v.put_ReasonPhrase = [](ICoreWebView2WebResourceResponse* This, LPCWSTR phrase) -> HRESULT {
        // A null phrase is stored as empty text.
        self<Response>(This)->reason = phrase == nullptr ? L"" : phrase;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  // Read back in full by read_stream once the request is answered.
  Ref<IStream> content;
  int status = 0;
  std::wstring reason;
  // Only filled by CreateWebResourceResponse, which is the one place headers are set.
  std::wstring headers;
};

// The WebResourceRequested args. It owns its Request through the Request's creation reference,
// which the destructor releases.
class ResourceArgs final : public ComObject<ResourceArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2WebResourceRequestedEventArgs";
  static inline const IID* const kIids[] = {
      &IID_IUnknown, &IID_ICoreWebView2WebResourceRequestedEventArgs,
      &IID_ICoreWebView2WebResourceRequestedEventArgs2, nullptr};
  explicit ResourceArgs(std::wstring target) : request(new Request(std::move(target))) {
    // The version-2 table is a superset of version 1, so the same table answers both IIDs listed
    // above.
    static const ICoreWebView2WebResourceRequestedEventArgs2Vtbl vtbl = [] {
      using This = ICoreWebView2WebResourceRequestedEventArgs2;
      auto v = base_vtbl<ICoreWebView2WebResourceRequestedEventArgs2Vtbl>();
      v.get_Request = [](This* t, ICoreWebView2WebResourceRequest** out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        // Adds a reference for the caller. The args keep their own until they die.
        auto* req = self<ResourceArgs>(t)->request;
        req->add_ref();
        *out = req->as<ICoreWebView2WebResourceRequest>();
        return S_OK;
      };
      v.get_Response = [](This* t, ICoreWebView2WebResourceResponse** out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        // A copy of the Ref keeps the response alive during the call. The caller gets a reference
        // of its own, or null when nobody has answered yet.
        auto r = self<ResourceArgs>(t)->response;
        *out = r.get();
        if (*out != nullptr) (*out)->lpVtbl->AddRef(*out);
        return S_OK;
      };
      v.put_Response = [](This* t, ICoreWebView2WebResourceResponse* answer) -> HRESULT {
        // Shares the answer. A second put replaces the first, so only the last answer counts.
        self<ResourceArgs>(t)->response = Ref<ICoreWebView2WebResourceResponse>::share(answer);
        return S_OK;
      };
      // The new Deferral starts with one reference, which goes to the caller. share adds the one
      // the args keep, so answered() can still read the flag after the caller releases. A second
      // call replaces the stored deferral, and only the latest is waited on.
      v.GetDeferral = [](This* t, ICoreWebView2Deferral** out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        auto* made = new Deferral();
        self<ResourceArgs>(t)->deferral =
            Ref<ICoreWebView2Deferral>::share(made->as<ICoreWebView2Deferral>());
        *out = made->as<ICoreWebView2Deferral>();
        return S_OK;
      };
      // Every request here is reported as a document request, whatever its path.
      v.get_ResourceContext = [](This*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) -> HRESULT {
        *out = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  // Drops the creation reference of the Request made in the constructor.
  ~ResourceArgs() { request->release(); }
  ResourceArgs(const ResourceArgs&) = delete;
  ResourceArgs& operator=(const ResourceArgs&) = delete;

  // The answer is in once the handlers returned and any deferral completed.
  bool answered() const { return !deferral || self<Deferral>(deferral.get())->completed; }
  // Created with the args and released by the destructor. It is never null.
  Request* request;
  // Stays null when no handler put a response and none called put_Response. request_asset then
  // logs "no-response".
  Ref<ICoreWebView2WebResourceResponse> response;
  Ref<ICoreWebView2Deferral> deferral;
};

// The args of NavigationStarting. cancel starts FALSE, and navigation() reads it once every
// handler has returned.
class NavigationArgs final : public ComObject<NavigationArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2NavigationStartingEventArgs";
  static inline const IID* const kIids[] = {
      &IID_IUnknown, &IID_ICoreWebView2NavigationStartingEventArgs,
      &IID_ICoreWebView2NavigationStartingEventArgs2,
      &IID_ICoreWebView2NavigationStartingEventArgs3, nullptr};
  NavigationArgs(std::wstring target, UINT64 navigation) : uri(std::move(target)), id(navigation) {
    static const ICoreWebView2NavigationStartingEventArgs3Vtbl vtbl = [] {
      using This = ICoreWebView2NavigationStartingEventArgs3;
      auto v = base_vtbl<ICoreWebView2NavigationStartingEventArgs3Vtbl>();
      v.get_Uri = [](This* t, LPWSTR* out) { return co_string(self<NavigationArgs>(t)->uri, out); };
      v.get_IsUserInitiated = [](This*, BOOL* out) -> HRESULT {
        *out = FALSE;
        return S_OK;
      };
      v.get_IsRedirected = [](This*, BOOL* out) -> HRESULT {
        *out = FALSE;
        return S_OK;
      };
      // Reports the flag as any earlier handler left it. A later handler therefore sees an earlier
      // handler's cancel.
      v.get_Cancel = [](This* t, BOOL* out) -> HRESULT {
        *out = self<NavigationArgs>(t)->cancel;
        return S_OK;
      };
      v.put_Cancel = [](This* t, BOOL value) -> HRESULT {
        self<NavigationArgs>(t)->cancel = value;
        return S_OK;
      };
      v.get_NavigationId = [](This* t, UINT64* out) -> HRESULT {
        *out = self<NavigationArgs>(t)->id;
        return S_OK;
      };
      v.get_NavigationKind = [](This*, COREWEBVIEW2_NAVIGATION_KIND* out) -> HRESULT {
        *out = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  std::wstring uri;
  UINT64 id;
  // FALSE lets the navigation through. Any non-zero value that a handler puts counts as cancelled.
  BOOL cancel = FALSE;
};

// The args of NavigationCompleted. Every completion is reported as a success with HTTP 200.
class CompletedArgs final : public ComObject<CompletedArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2NavigationCompletedEventArgs";
  static inline const IID* const kIids[] = {
      &IID_IUnknown, &IID_ICoreWebView2NavigationCompletedEventArgs,
      &IID_ICoreWebView2NavigationCompletedEventArgs2, nullptr};
  explicit CompletedArgs(UINT64 navigation) : id(navigation) {
    static const ICoreWebView2NavigationCompletedEventArgs2Vtbl vtbl = [] {
      using This = ICoreWebView2NavigationCompletedEventArgs2;
      auto v = base_vtbl<ICoreWebView2NavigationCompletedEventArgs2Vtbl>();
      v.get_IsSuccess = [](This*, BOOL* out) -> HRESULT {
        *out = TRUE;
        return S_OK;
      };
      v.get_WebErrorStatus = [](This*, COREWEBVIEW2_WEB_ERROR_STATUS* out) -> HRESULT {
        *out = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        return S_OK;
      };
      v.get_NavigationId = [](This* t, UINT64* out) -> HRESULT {
        *out = self<CompletedArgs>(t)->id;
        return S_OK;
      };
      v.get_HttpStatusCode = [](This*, int* out) -> HRESULT {
        *out = 200;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  UINT64 id;
};

class NewWindowArgs final : public ComObject<NewWindowArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2NewWindowRequestedEventArgs";
  static inline const IID* const kIids[] = {
      &IID_IUnknown, &IID_ICoreWebView2NewWindowRequestedEventArgs,
      &IID_ICoreWebView2NewWindowRequestedEventArgs2, nullptr};
  explicit NewWindowArgs(std::wstring target) : uri(std::move(target)) {
    static const ICoreWebView2NewWindowRequestedEventArgs3Vtbl vtbl = [] {
      using This = ICoreWebView2NewWindowRequestedEventArgs3;
      auto v = base_vtbl<ICoreWebView2NewWindowRequestedEventArgs3Vtbl>();
      v.get_Uri = [](This* t, LPWSTR* out) { return co_string(self<NewWindowArgs>(t)->uri, out); };
      // Records only whether a view was given, not which one. new-window-handled fails when one
      // was given.
      v.put_NewWindow = [](This* t, ICoreWebView2* window) -> HRESULT {
        self<NewWindowArgs>(t)->new_window_given = window != nullptr;
        return S_OK;
      };
      // Always null, whether or not a view was put.
      v.get_NewWindow = [](This*, ICoreWebView2** out) -> HRESULT {
        *out = nullptr;
        return S_OK;
      };
      v.put_Handled = [](This* t, BOOL value) -> HRESULT {
        // The shell must set this to TRUE for the new-window check to pass.
        self<NewWindowArgs>(t)->handled = value;
        return S_OK;
      };
      v.get_Handled = [](This* t, BOOL* out) -> HRESULT {
        *out = self<NewWindowArgs>(t)->handled;
        return S_OK;
      };
      v.get_IsUserInitiated = [](This*, BOOL* out) -> HRESULT {
        *out = TRUE;
        return S_OK;
      };
      // Every request asks for the target "_blank".
      v.get_Name = [](This*, LPWSTR* out) { return co_string(L"_blank", out); };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  std::wstring uri;
  BOOL handled = FALSE;
  bool new_window_given = false;
};

// A message from the page. text is the raw string, and source is the document URI the message
// claims.
class MessageArgs final : public ComObject<MessageArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2WebMessageReceivedEventArgs";
  static inline const IID* const kIids[] = {&IID_IUnknown,
                                            &IID_ICoreWebView2WebMessageReceivedEventArgs, nullptr};
  // `text` is what the page passed to chrome.webview.postMessage: a string.
  MessageArgs(std::wstring from, std::wstring message)
      : source(std::move(from)), text(std::move(message)) {
    static const ICoreWebView2WebMessageReceivedEventArgs2Vtbl vtbl = [] {
      using This = ICoreWebView2WebMessageReceivedEventArgs2;
      auto v = base_vtbl<ICoreWebView2WebMessageReceivedEventArgs2Vtbl>();
      v.get_Source = [](This* t, LPWSTR* out) {
        return co_string(self<MessageArgs>(t)->source, out);
      };
      // Returns the text encoded as a JSON string literal. A text of {"id":1} comes back as
      // "{\"id\":1}", which matches what the page's postMessage of a string would give.
      v.get_WebMessageAsJson = [](This* t, LPWSTR* out) {
        return co_string(wide(Json(utf8(self<MessageArgs>(t)->text)).dump()), out);
      };
      // Returns the raw text, unquoted.
      v.TryGetWebMessageAsString = [](This* t, LPWSTR* out) {
        return co_string(self<MessageArgs>(t)->text, out);
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  std::wstring source;
  std::wstring text;
};

// The args of ProcessFailed, carrying only the kind the control command or the stale-answer steps
// chose.
class ProcessFailedArgs final : public ComObject<ProcessFailedArgs> {
 public:
  static constexpr const char* kKind = "ICoreWebView2ProcessFailedEventArgs";
  static inline const IID* const kIids[] = {&IID_IUnknown, &IID_ICoreWebView2ProcessFailedEventArgs,
                                            nullptr};
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND failed) : kind(failed) {
    static const ICoreWebView2ProcessFailedEventArgsVtbl vtbl = [] {
      using This = ICoreWebView2ProcessFailedEventArgs;
      auto v = base_vtbl<ICoreWebView2ProcessFailedEventArgsVtbl>();
      v.get_ProcessFailedKind = [](This* t, COREWEBVIEW2_PROCESS_FAILED_KIND* out) -> HRESULT {
        if (out == nullptr) return E_POINTER;
        *out = self<ProcessFailedArgs>(t)->kind;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }
  // Set once at construction and read by get_ProcessFailedKind.
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// ------------------------------------------------------------- settings

struct BoolSetting {
  // Used in the on_ui method name, the "setting" notes and the "changed" list.
  const char* name;
  // Both the starting value of each Settings object and the baseline that settings_report compares
  // against.
  BOOL fallback;  // the runtime's default
};

// Index = position in ICoreWebView2Settings9's get/put pairs.
constexpr std::array<BoolSetting, 15> kBoolSettings{{
    {"IsScriptEnabled", TRUE},
    {"IsWebMessageEnabled", TRUE},
    {"AreDefaultScriptDialogsEnabled", TRUE},
    {"IsStatusBarEnabled", TRUE},
    {"AreDevToolsEnabled", TRUE},
    {"AreDefaultContextMenusEnabled", TRUE},
    {"AreHostObjectsAllowed", TRUE},
    {"IsZoomControlEnabled", TRUE},
    {"IsBuiltInErrorPageEnabled", TRUE},
    {"AreBrowserAcceleratorKeysEnabled", TRUE},
    {"IsPasswordAutosaveEnabled", FALSE},
    {"IsGeneralAutofillEnabled", TRUE},
    {"IsPinchZoomEnabled", TRUE},
    {"IsSwipeNavigationEnabled", TRUE},
    {"IsReputationCheckingRequired", TRUE},
}};

// Each web view's settings. It records each value and whether the shell ever put it, so the report
// can tell a default from a change.
class Settings final : public ComObject<Settings> {
 public:
  static constexpr const char* kKind = "ICoreWebView2Settings";
  static inline const IID* const kIids[] = {&IID_IUnknown,
                                            &IID_ICoreWebView2Settings,
                                            &IID_ICoreWebView2Settings2,
                                            &IID_ICoreWebView2Settings3,
                                            &IID_ICoreWebView2Settings4,
                                            &IID_ICoreWebView2Settings5,
                                            &IID_ICoreWebView2Settings6,
                                            &IID_ICoreWebView2Settings7,
                                            &IID_ICoreWebView2Settings8,
                                            &IID_ICoreWebView2Settings9,
                                            nullptr};
  // Values are reset from the defaults for each new object, while the vtable below is built only
  // for the first one.
  Settings() {
    for (std::size_t i = 0; i < kBoolSettings.size(); ++i) values[i] = kBoolSettings[i].fallback;
    static const ICoreWebView2Settings9Vtbl vtbl = [] {
      auto v = base_vtbl<ICoreWebView2Settings9Vtbl>();
      // Each index must match kBoolSettings' order. settings_report relies on index 4 being the
      // developer-tools setting and index 7 the zoom-control setting.
      wire<0>(v.get_IsScriptEnabled, v.put_IsScriptEnabled);
      wire<1>(v.get_IsWebMessageEnabled, v.put_IsWebMessageEnabled);
      wire<2>(v.get_AreDefaultScriptDialogsEnabled, v.put_AreDefaultScriptDialogsEnabled);
      wire<3>(v.get_IsStatusBarEnabled, v.put_IsStatusBarEnabled);
      wire<4>(v.get_AreDevToolsEnabled, v.put_AreDevToolsEnabled);
      wire<5>(v.get_AreDefaultContextMenusEnabled, v.put_AreDefaultContextMenusEnabled);
      wire<6>(v.get_AreHostObjectsAllowed, v.put_AreHostObjectsAllowed);
      wire<7>(v.get_IsZoomControlEnabled, v.put_IsZoomControlEnabled);
      wire<8>(v.get_IsBuiltInErrorPageEnabled, v.put_IsBuiltInErrorPageEnabled);
      wire<9>(v.get_AreBrowserAcceleratorKeysEnabled, v.put_AreBrowserAcceleratorKeysEnabled);
      wire<10>(v.get_IsPasswordAutosaveEnabled, v.put_IsPasswordAutosaveEnabled);
      wire<11>(v.get_IsGeneralAutofillEnabled, v.put_IsGeneralAutofillEnabled);
      wire<12>(v.get_IsPinchZoomEnabled, v.put_IsPinchZoomEnabled);
      wire<13>(v.get_IsSwipeNavigationEnabled, v.put_IsSwipeNavigationEnabled);
      wire<14>(v.get_IsReputationCheckingRequired, v.put_IsReputationCheckingRequired);
      // Returns the stored agent, the built-in default until the shell puts one.
      v.get_UserAgent = [](ICoreWebView2Settings9* t, LPWSTR* out) {
        return co_string(self<Settings>(t)->user_agent, out);
      };
      v.put_UserAgent = [](ICoreWebView2Settings9* t, LPCWSTR agent) -> HRESULT {
        // Any put marks the agent as set, even one equal to the default. settings_report then
        // lists "UserAgent" as changed.
        on_ui("put_UserAgent");
        self<Settings>(t)->user_agent = agent == nullptr ? L"" : agent;
        self<Settings>(t)->user_agent_set = true;
        return S_OK;
      };
      return v;
    }();
    set_vtbl(&vtbl);
  }

  // Reads the value of setting I. A null out-pointer gets E_POINTER.
  template <std::size_t I>
  static HRESULT STDMETHODCALLTYPE get_bool(void* t, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = self<Settings>(t)->values[I];
    return S_OK;
  }
  // Checks the calling thread under the setting's own name. It stores the value and marks it as
  // put, even when the value equals the default.
  template <std::size_t I>
  static HRESULT STDMETHODCALLTYPE put_bool(void* t, BOOL value) {
    on_ui(kBoolSettings[I].name);
    self<Settings>(t)->values[I] = value;
    self<Settings>(t)->set[I] = true;
    return S_OK;
  }
  // Puts get_bool<I> and put_bool<I> into the given vtable pair.
  template <std::size_t I, typename Get, typename Put>
  static void wire(Get& get, Put& put) {
    set_slot(get, &get_bool<I>);
    set_slot(put, &put_bool<I>);
  }

  // Current values, indexed like kBoolSettings.
  std::array<BOOL, kBoolSettings.size()> values{};
  // Whether the shell ever put each setting. Only settings that are both put and differ from the
  // default count as changed.
  std::array<bool, kBoolSettings.size()> set{};
  // The agent returned until the shell puts another.
  std::wstring user_agent = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) StandIn";
  // Set by any put_UserAgent, so the report can tell a put agent from the built-in one.
  bool user_agent_set = false;
};

// ------------------------------------------------- web view and controller

class WebView;
class Controller;

// Answers only IUnknown and the base environment interface. The controller-creation and
// response-creation calls are the two it models.
class Environment final : public ComObject<Environment> {
 public:
  static constexpr const char* kKind = "ICoreWebView2Environment";
  static inline const IID* const kIids[] = {&IID_IUnknown, &IID_ICoreWebView2Environment, nullptr};
  Environment();
  // The folder the shell passed to the entry point, kept on the object.
  std::wstring user_data_folder;
  // Holds the NewBrowserVersionAvailable handlers. This file never raises them.
  Events events;
};

// What the scripted page has seen so far, and the steps still to play.
struct Page {
  std::wstring origin;  // "http://host"
  // Added in call order. RemoveWebResourceRequestedFilter removes only an exact match of URI and
  // context.
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters;
  // The text of each document-start script, in order. The key is searched for in these.
  std::vector<std::wstring> scripts;
  std::vector<std::pair<DWORD, std::string>> posted;  // thread, JSON
  // Set by the first Navigate. After that, Navigate counts as a document restart and does not
  // replay the page.
  bool navigated = false;
  // The 64-hex key taken from the injected script. It stays empty until the navigation-completed
  // step has run.
  std::string key;
  std::string script_path;  // "/a/<name>.js" from the page's "/"
  // The window given with the controller request. The visibility checks use it.
  HWND parent = nullptr;
  std::deque<std::function<bool()>> steps;  // each polled until it returns true
  // Bytes of the control file already consumed. It is carried across the Page reset so that old
  // commands are not replayed.
  std::uint64_t control_offset = 0;
  int asset_count = 0;
  int navigations = 0;                           // Navigate calls on this web view
  int restarts = 0;                              // documents started again by a later Navigate
  std::deque<std::function<bool()>> side_steps;  // asked for through the control file
};

// The one page of the process. Each new controller replaces it by assignment, keeping only the
// control offset.
Page& page() {
  static Page p;
  return p;
}

// The web view model. It answers every ICoreWebView2 version up to 27 with one version-27 table.
class WebView final : public ComObject<WebView> {
 public:
  static constexpr const char* kKind = "ICoreWebView2";
  static inline const IID* const kIids[] = {&IID_IUnknown,
                                            &IID_ICoreWebView2,
                                            &IID_ICoreWebView2_2,
                                            &IID_ICoreWebView2_3,
                                            &IID_ICoreWebView2_4,
                                            &IID_ICoreWebView2_5,
                                            &IID_ICoreWebView2_6,
                                            &IID_ICoreWebView2_7,
                                            &IID_ICoreWebView2_8,
                                            &IID_ICoreWebView2_9,
                                            &IID_ICoreWebView2_10,
                                            &IID_ICoreWebView2_11,
                                            &IID_ICoreWebView2_12,
                                            &IID_ICoreWebView2_13,
                                            &IID_ICoreWebView2_14,
                                            &IID_ICoreWebView2_15,
                                            &IID_ICoreWebView2_16,
                                            &IID_ICoreWebView2_17,
                                            &IID_ICoreWebView2_18,
                                            &IID_ICoreWebView2_19,
                                            &IID_ICoreWebView2_20,
                                            &IID_ICoreWebView2_21,
                                            &IID_ICoreWebView2_22,
                                            &IID_ICoreWebView2_23,
                                            &IID_ICoreWebView2_24,
                                            &IID_ICoreWebView2_25,
                                            &IID_ICoreWebView2_26,
                                            &IID_ICoreWebView2_27,
                                            nullptr};
  explicit WebView(Environment* environment);
  // Drops the settings' creation reference and the environment reference taken in the constructor.
  ~WebView() {
    settings->release();
    env->release();
  }
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  // The base-interface pointer handed to handlers as the event sender.
  ICoreWebView2* iface() { return as<ICoreWebView2>(); }

  // Holds a reference from the constructor until the destructor.
  Environment* env;
  // Created with one reference, owned by this web view.
  Settings* settings = new Settings();
  // Only the first Navigate changes it. Restarts leave it as it was.
  std::wstring source = L"about:blank";
  Events events;
};

// The controller model. It keeps bounds, visibility, zoom, colour and drop settings for the checks
// and the log.
class Controller final : public ComObject<Controller> {
 public:
  static constexpr const char* kKind = "ICoreWebView2Controller";
  static inline const IID* const kIids[] = {&IID_IUnknown,
                                            &IID_ICoreWebView2Controller,
                                            &IID_ICoreWebView2Controller2,
                                            &IID_ICoreWebView2Controller3,
                                            &IID_ICoreWebView2Controller4,
                                            nullptr};
  Controller(Environment* environment, HWND parent_window);
  // Drops the web view's creation reference taken in the constructor.
  ~Controller() { webview->release(); }
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // Created by the constructor and released by the destructor. It is never null.
  WebView* webview;
  HWND parent;
  RECT bounds{};
  // Visible by default. put_IsVisible logs each change for the script.
  BOOL visible = TRUE;
  BOOL allow_external_drop = TRUE;
  // Whether the shell ever put AllowExternalDrop.
  bool allow_external_drop_set = false;
  double zoom = 1.0;
  // Opaque white until the shell puts another colour. The first-page step checks the value the
  // shell set.
  COREWEBVIEW2_COLOR background{255, 255, 255, 255};
  // Set by Close. Nothing else reads it.
  bool closed = false;
  Events events;
};

// The web view of this process (the shell makes one, and a new one after the
// browser process "ends"); the scripted page drives the newest.
WebView* the_view = nullptr;
// The newest controller. It is held by the extra reference taken when it was made, and the
// settings report reads it.
Controller* the_controller = nullptr;

// Declared ahead because Navigate posts it.
void play_page();

// ----------------------------------------------------- the web view model

std::wstring origin_of(std::wstring_view uri) {
  const auto scheme = uri.find(L"://");
  if (scheme == std::wstring_view::npos) return std::wstring(uri);
  const auto path = uri.find(L'/', scheme + 3);
  return std::wstring(uri.substr(0, path));
}

// WebView2 filters are URIs with "*" wildcards.
bool wildcard(std::wstring_view pattern, std::wstring_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == L'*') {
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (wildcard(pattern.substr(1), text.substr(i))) return true;
    }
    return false;
  }
  return !text.empty() && towlower(pattern.front()) == towlower(text.front()) &&
         wildcard(pattern.substr(1), text.substr(1));
}

// True when any registered filter covers the URI in a context that includes documents or scripts,
// the two kinds of request the page makes.
bool filtered(std::wstring_view uri) {
  for (const auto& [pattern, context] : page().filters) {
    if ((context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
         context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT ||
         context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT) &&
        wildcard(pattern, uri)) {
      return true;
    }
  }
  return false;
}

// Takes its own environment reference. The version-27 table is built once for all web views, and
// each new web view becomes the_view.
WebView::WebView(Environment* environment) : env(environment) {
  env->add_ref();
  static const ICoreWebView2_27Vtbl vtbl = [] {
    using This = ICoreWebView2_27;
    auto v = base_vtbl<ICoreWebView2_27Vtbl>();
    // Hands out the settings object with a new reference for the caller.
    v.get_Settings = [](This* t, ICoreWebView2Settings** out) -> HRESULT {
      on_ui("get_Settings");
      if (out == nullptr) return E_POINTER;
      auto* s = self<WebView>(t)->settings;
      s->add_ref();
      *out = s->as<ICoreWebView2Settings>();
      return S_OK;
    };
    v.get_Source = [](This* t, LPWSTR* out) { return co_string(self<WebView>(t)->source, out); };
    // The first call records the source and origin, checks what must be in place before
    // navigating, and schedules the scripted page. Any later call counts as a document restart.
    v.Navigate = [](This* t, LPCWSTR uri) -> HRESULT {
      on_ui("Navigate");
      if (uri == nullptr) return E_INVALIDARG;
      auto& p = page();
      ++p.navigations;
      if (p.navigated) {
        // The page starts over: a new document, announced as the runtime does.
        journal().note("Navigate again: " + utf8(uri));
        const std::wstring target = uri;
        // Raised from the UI loop after Navigate returns, as the real runtime raises its events,
        // rather than inside the call.
        pump().post([target] {
          // Ids start at 5001 and keep counting across web views, because the counter is static.
          // navigation() numbers its own from 101.
          static UINT64 next = 5000;
          auto* args = new NavigationArgs(target, ++next);
          // Raised on the_view, the newest web view, rather than on the object Navigate was called
          // on.
          the_view->events.raise(Event::navigation_starting, the_view->iface(),
                                 args->as<ICoreWebView2NavigationStartingEventArgs>());
          args->release();
          ++page().restarts;
          journal().line("document restarted");
        });
        return S_OK;
      }
      p.navigated = true;
      self<WebView>(t)->source = uri;
      p.origin = origin_of(uri);
      journal().note("Navigate " + utf8(uri));
      journal().check("filter-before-navigate", filtered(uri) && filtered(p.origin + L"/a/x.js"),
                      "no registered filter covers " + utf8(uri));
      // Passes when at least one document-start script was added before this first Navigate.
      journal().check("bridge-script-before-navigate", !p.scripts.empty(),
                      "no AddScriptToExecuteOnDocumentCreated before the first Navigate");
      const auto& handlers = self<WebView>(t)->events;
      // All four events need a handler before the first navigation, since the scripted page raises
      // each of them.
      journal().check("handlers-before-navigate",
                      handlers.any(Event::web_resource_requested) &&
                          handlers.any(Event::navigation_starting) &&
                          handlers.any(Event::new_window_requested) &&
                          handlers.any(Event::web_message_received),
                      "WebResourceRequested, NavigationStarting, NewWindowRequested and "
                      "WebMessageReceived must all have handlers");
      // Queued to run after Navigate returns. play_page only queues the steps, which the timer
      // then polls.
      pump().post(&play_page);
      return S_OK;
    };
    // Wiring each add/remove pair keeps these event slots from reporting as unmodelled.
    wire_event<WebView, Event::navigation_starting>(v, v.add_NavigationStarting,
                                                    v.remove_NavigationStarting);
    wire_event<WebView, Event::content_loading>(v, v.add_ContentLoading, v.remove_ContentLoading);
    wire_event<WebView, Event::source_changed>(v, v.add_SourceChanged, v.remove_SourceChanged);
    wire_event<WebView, Event::history_changed>(v, v.add_HistoryChanged, v.remove_HistoryChanged);
    wire_event<WebView, Event::navigation_completed>(v, v.add_NavigationCompleted,
                                                     v.remove_NavigationCompleted);
    wire_event<WebView, Event::frame_navigation_starting>(v, v.add_FrameNavigationStarting,
                                                          v.remove_FrameNavigationStarting);
    wire_event<WebView, Event::frame_navigation_completed>(v, v.add_FrameNavigationCompleted,
                                                           v.remove_FrameNavigationCompleted);
    wire_event<WebView, Event::script_dialog_opening>(v, v.add_ScriptDialogOpening,
                                                      v.remove_ScriptDialogOpening);
    wire_event<WebView, Event::permission_requested>(v, v.add_PermissionRequested,
                                                     v.remove_PermissionRequested);
    wire_event<WebView, Event::process_failed>(v, v.add_ProcessFailed, v.remove_ProcessFailed);
    wire_event<WebView, Event::web_message_received>(v, v.add_WebMessageReceived,
                                                     v.remove_WebMessageReceived);
    wire_event<WebView, Event::new_window_requested>(v, v.add_NewWindowRequested,
                                                     v.remove_NewWindowRequested);
    wire_event<WebView, Event::document_title_changed>(v, v.add_DocumentTitleChanged,
                                                       v.remove_DocumentTitleChanged);
    wire_event<WebView, Event::contains_full_screen_element_changed>(
        v, v.add_ContainsFullScreenElementChanged, v.remove_ContainsFullScreenElementChanged);
    wire_event<WebView, Event::web_resource_requested>(v, v.add_WebResourceRequested,
                                                       v.remove_WebResourceRequested);
    wire_event<WebView, Event::window_close_requested>(v, v.add_WindowCloseRequested,
                                                       v.remove_WindowCloseRequested);
    wire_event<WebView, Event::web_resource_response_received>(
        v, v.add_WebResourceResponseReceived, v.remove_WebResourceResponseReceived);
    wire_event<WebView, Event::dom_content_loaded>(v, v.add_DOMContentLoaded,
                                                   v.remove_DOMContentLoaded);
    // Records the script and answers asynchronously with an id "script-N", where N is the number
    // of scripts added so far. A script added after Navigate is noted but still kept.
    v.AddScriptToExecuteOnDocumentCreated =
        [](This*, LPCWSTR script,
           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
      on_ui("AddScriptToExecuteOnDocumentCreated");
      if (script == nullptr) return E_INVALIDARG;
      auto& p = page();
      if (p.navigated) journal().note("a document-start script was added after Navigate");
      p.scripts.emplace_back(script);
      const std::wstring id = L"script-" + std::to_wstring(p.scripts.size());
      if (handler != nullptr) {
        auto h =
            Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
        // Posted, so the completion arrives after this call returns, from the UI loop. The shared
        // Ref keeps the handler alive until then.
        pump().post([h, id] { h->lpVtbl->Invoke(h.get(), S_OK, id.c_str()); });
      }
      return S_OK;
    };
    // Removal succeeds without removing anything. Removed scripts are still searched for the key.
    v.RemoveScriptToExecuteOnDocumentCreated = [](This*, LPCWSTR) -> HRESULT { return S_OK; };
    // Logs up to 200 bytes of the script and completes with the JSON text null. No script runs.
    v.ExecuteScript = [](This*, LPCWSTR script,
                         ICoreWebView2ExecuteScriptCompletedHandler* handler) -> HRESULT {
      on_ui("ExecuteScript");
      journal().note("ExecuteScript " + utf8(script == nullptr ? L"" : script).substr(0, 200));
      if (handler != nullptr) {
        auto h = Ref<ICoreWebView2ExecuteScriptCompletedHandler>::share(handler);
        pump().post([h] { h->lpVtbl->Invoke(h.get(), S_OK, L"null"); });
      }
      return S_OK;
    };
    // The thread id is taken before on_ui, so the posted entry records the thread the answer came
    // from. Invalid JSON logs a FAIL but is still recorded, and exchange and answers_since look
    // answers up by their id.
    v.PostWebMessageAsJson = [](This*, LPCWSTR json) -> HRESULT {
      const DWORD thread = GetCurrentThreadId();
      on_ui("PostWebMessageAsJson");
      if (json == nullptr) return E_INVALIDARG;
      const std::string text = utf8(json);
      if (!Json::accept(text)) journal().check("posted-json-valid", false, text.substr(0, 200));
      page().posted.emplace_back(thread, text);
      journal().line("posted " + text.substr(0, 400));
      return S_OK;
    };
    // Only noted. Answers are expected as JSON, so nothing looks these up.
    v.PostWebMessageAsString = [](This*, LPCWSTR text) -> HRESULT {
      on_ui("PostWebMessageAsString");
      journal().note("PostWebMessageAsString " + utf8(text == nullptr ? L"" : text).substr(0, 200));
      return S_OK;
    };
    // Filters are recorded and noted, and filtered() consults them for every asset request and for
    // the first-navigation check.
    v.AddWebResourceRequestedFilter = [](This*, LPCWSTR uri,
                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
      on_ui("AddWebResourceRequestedFilter");
      if (uri == nullptr) return E_INVALIDARG;
      page().filters.emplace_back(uri, context);
      journal().note("filter " + utf8(uri) + " context " +
                     std::to_string(static_cast<int>(context)));
      return S_OK;
    };
    // Only an entry with the same URI text and the same context is removed. A null URI removes
    // nothing.
    v.RemoveWebResourceRequestedFilter = [](This*, LPCWSTR uri,
                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) -> HRESULT {
      std::erase_if(page().filters, [&](const auto& f) {
        return uri != nullptr && f.first == uri && f.second == context;
      });
      return S_OK;
    };
    // Hands out the owning environment with a new reference.
    v.get_Environment = [](This* t, ICoreWebView2Environment** out) -> HRESULT {
      auto* e = self<WebView>(t)->env;
      e->add_ref();
      *out = e->as<ICoreWebView2Environment>();
      return S_OK;
    };
    // A fixed document title.
    v.get_DocumentTitle = [](This*, LPWSTR* out) { return co_string(L"Kovatune", out); };
    v.get_ContainsFullScreenElement = [](This*, BOOL* out) -> HRESULT {
      *out = FALSE;
      return S_OK;
    };
    // Stopping is accepted and does nothing.
    v.Stop = [](This*) -> HRESULT { return S_OK; };
    return v;
  }();
  set_vtbl(&vtbl);
  // The newest web view is the one the scripted page and its events drive.
  the_view = this;
}

// The controller owns the web view's creation reference, and the web view takes its own
// environment reference.
Controller::Controller(Environment* environment, HWND parent_window)
    : webview(new WebView(environment)), parent(parent_window) {
  static const ICoreWebView2Controller4Vtbl vtbl = [] {
    using This = ICoreWebView2Controller4;
    auto v = base_vtbl<ICoreWebView2Controller4Vtbl>();
    v.get_IsVisible = [](This* t, BOOL* out) -> HRESULT {
      *out = self<Controller>(t)->visible;
      return S_OK;
    };
    // Logs "visible true" or "visible false" for the script.
    v.put_IsVisible = [](This* t, BOOL value) -> HRESULT {
      on_ui("put_IsVisible");
      self<Controller>(t)->visible = value;
      journal().line(std::string("visible ") + (value ? "true" : "false"));
      return S_OK;
    };
    v.get_Bounds = [](This* t, RECT* out) -> HRESULT {
      *out = self<Controller>(t)->bounds;
      return S_OK;
    };
    // Logs the rectangle together with the parent's Win32 client size, so the script can compare
    // the two.
    v.put_Bounds = [](This* t, RECT rect) -> HRESULT {
      on_ui("put_Bounds");
      self<Controller>(t)->bounds = rect;
      // The window's own (Win32) size shows through here even where Wine's
      // X window disagrees.
      RECT client{};
      GetClientRect(self<Controller>(t)->parent, &client);
      journal().line("bounds " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                     std::to_string(rect.right) + " " + std::to_string(rect.bottom) + " client " +
                     std::to_string(client.right - client.left) + " " +
                     std::to_string(client.bottom - client.top));
      return S_OK;
    };
    v.get_ZoomFactor = [](This* t, double* out) -> HRESULT {
      *out = self<Controller>(t)->zoom;
      return S_OK;
    };
    // Stored without raising ZoomFactorChanged.
    v.put_ZoomFactor = [](This* t, double factor) -> HRESULT {
      self<Controller>(t)->zoom = factor;
      return S_OK;
    };
    // Stores bounds and zoom without logging, unlike put_Bounds.
    v.SetBoundsAndZoomFactor = [](This* t, RECT rect, double factor) -> HRESULT {
      on_ui("SetBoundsAndZoomFactor");
      self<Controller>(t)->bounds = rect;
      self<Controller>(t)->zoom = factor;
      return S_OK;
    };
    v.MoveFocus = [](This*, COREWEBVIEW2_MOVE_FOCUS_REASON) -> HRESULT {
      on_ui("MoveFocus");
      return S_OK;
    };
    wire_event<Controller, Event::zoom_factor_changed>(v, v.add_ZoomFactorChanged,
                                                       v.remove_ZoomFactorChanged);
    wire_event<Controller, Event::move_focus_requested>(v, v.add_MoveFocusRequested,
                                                        v.remove_MoveFocusRequested);
    wire_event<Controller, Event::got_focus>(v, v.add_GotFocus, v.remove_GotFocus);
    wire_event<Controller, Event::lost_focus>(v, v.add_LostFocus, v.remove_LostFocus);
    wire_event<Controller, Event::accelerator_key_pressed>(v, v.add_AcceleratorKeyPressed,
                                                           v.remove_AcceleratorKeyPressed);
    wire_event<Controller, Event::rasterization_scale_changed>(v, v.add_RasterizationScaleChanged,
                                                               v.remove_RasterizationScaleChanged);
    v.get_ParentWindow = [](This* t, HWND* out) -> HRESULT {
      *out = self<Controller>(t)->parent;
      return S_OK;
    };
    // Updates the controller's parent only. The page keeps the window it was created with.
    v.put_ParentWindow = [](This* t, HWND window) -> HRESULT {
      self<Controller>(t)->parent = window;
      return S_OK;
    };
    v.NotifyParentWindowPositionChanged = [](This*) -> HRESULT {
      on_ui("NotifyParentWindowPositionChanged");
      return S_OK;
    };
    // Marks the controller closed and notes it. The objects stay alive until their references are
    // released.
    v.Close = [](This* t) -> HRESULT {
      on_ui("Close");
      journal().note("controller closed");
      self<Controller>(t)->closed = true;
      return S_OK;
    };
    // Hands out the controller's web view with a new reference.
    v.get_CoreWebView2 = [](This* t, ICoreWebView2** out) -> HRESULT {
      on_ui("get_CoreWebView2");
      if (out == nullptr) return E_POINTER;
      auto* view = self<Controller>(t)->webview;
      view->add_ref();
      *out = view->iface();
      return S_OK;
    };
    v.get_DefaultBackgroundColor = [](This* t, COREWEBVIEW2_COLOR* out) -> HRESULT {
      *out = self<Controller>(t)->background;
      return S_OK;
    };
    v.put_DefaultBackgroundColor = [](This* t, COREWEBVIEW2_COLOR color) -> HRESULT {
      self<Controller>(t)->background = color;
      return S_OK;
    };
    v.get_AllowExternalDrop = [](This* t, BOOL* out) -> HRESULT {
      *out = self<Controller>(t)->allow_external_drop;
      return S_OK;
    };
    // Records the value and that it was put. The report fails unless it ends up FALSE.
    v.put_AllowExternalDrop = [](This* t, BOOL allow) -> HRESULT {
      on_ui("put_AllowExternalDrop");
      self<Controller>(t)->allow_external_drop = allow;
      self<Controller>(t)->allow_external_drop_set = true;
      return S_OK;
    };
    return v;
  }();
  set_vtbl(&vtbl);
}

// The environment handed out by the entry point. Its table is built once for all environments.
Environment::Environment() {
  static const ICoreWebView2EnvironmentVtbl vtbl = [] {
    using This = ICoreWebView2Environment;
    auto v = base_vtbl<ICoreWebView2EnvironmentVtbl>();
    // Fault numbering counts every controller request in the process, across environments. With
    // controller=80004005:2:1, only the second request fails.
    v.CreateCoreWebView2Controller =
        [](This* t, HWND parent,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
      on_ui("CreateCoreWebView2Controller");
      if (handler == nullptr) return E_INVALIDARG;
      // Logs a FAIL when the parent handle is not a live window at request time.
      journal().check("controller-parent-is-window", IsWindow(parent) != FALSE, "not a window");
      static int created = 0;
      const int number = ++created;
      journal().line("controller requested " + std::to_string(number) + " parent " +
                     std::to_string(reinterpret_cast<std::uintptr_t>(parent)));
      // Shared so that the handler outlives this call until the posted completion runs.
      auto h = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
      if (const auto failure = faults().controller.at(number)) {
        const HRESULT hr = *failure;
        journal().note("controller creation fails with " + hex_hresult(hr));
        // The call itself succeeds. The failure reaches the shell later, through the handler, with
        // a null controller.
        pump().post([h, hr] { h->lpVtbl->Invoke(h.get(), hr, nullptr); });
        return S_OK;
      }
      auto* env = self<Environment>(t);
      // Keeps the environment alive until the posted work builds the controller, whose web view
      // takes a reference of its own.
      env->add_ref();
      pump().post([h, env, parent] {
        // A new web view: the page starts from nothing (the control file
        // keeps its place).
        const auto offset = page().control_offset;
        // Each new controller starts a fresh page. Old steps, scripts, filters and answers are
        // dropped.
        page() = Page{};
        page().control_offset = offset;
        page().parent = parent;
        auto* controller = new Controller(env, parent);
        env->release();
        the_controller = controller;
        // This reference is never released, so the_controller stays valid for the rest of the
        // process.
        controller->add_ref();  // kept for the settings report
        // The handler gets the controller. The creation reference is then dropped, leaving
        // whatever the shell took plus the one kept here.
        h->lpVtbl->Invoke(h.get(), S_OK, controller->as<ICoreWebView2Controller>());
        controller->release();
      });
      return S_OK;
    };
    // Builds a response with its creation reference handed to the caller. The content stream is
    // shared, and null reason or headers become empty text.
    v.CreateWebResourceResponse = [](This*, IStream* content, int status, LPCWSTR reason,
                                     LPCWSTR headers,
                                     ICoreWebView2WebResourceResponse** out) -> HRESULT {
      if (out == nullptr) return E_POINTER;
      auto* response = new Response();
      response->content = Ref<IStream>::share(content);
      response->status = status;
      response->reason = reason == nullptr ? L"" : reason;
      response->headers = headers == nullptr ? L"" : headers;
      *out = response->as<ICoreWebView2WebResourceResponse>();
      return S_OK;
    };
    v.get_BrowserVersionString = [](This*, LPWSTR* out) {
      return co_string(L"131.0.2903.40", out);
    };
    // Handlers can register for this event, but it is never raised.
    wire_event<Environment, Event::new_browser_version_available>(
        v, v.add_NewBrowserVersionAvailable, v.remove_NewBrowserVersionAvailable);
    return v;
  }();
  set_vtbl(&vtbl);
}

// ---------------------------------------------------------- the page script

std::string read_stream(IStream* stream) {
  // Reads 8 KiB chunks until a read fails or returns nothing. Bytes from a short last read are
  // kept. A null stream gives an empty body.
  std::string out;
  if (stream == nullptr) return out;
  char buffer[8192];
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got);
    out.append(buffer, got);
    if (FAILED(hr) || got == 0) break;
  }
  return out;
}

// Scans CRLF-separated lines and returns the first value whose name matches case-insensitively,
// with leading spaces trimmed. For "Content-Type: text/html\r\nX: y" and the name Content-Type, it
// returns "text/html". A missing header returns empty text.
std::string header_value(std::wstring_view headers, std::wstring_view name) {
  std::wstring_view rest = headers;
  while (!rest.empty()) {
    const auto end = rest.find(L"\r\n");
    const auto line = rest.substr(0, end);
    const auto colon = line.find(L':');
    // Requiring the colon at exactly the name's length keeps a longer name that starts the same
    // way from matching.
    if (colon != std::wstring_view::npos && colon == name.size() &&
        CompareStringOrdinal(line.data(), static_cast<int>(colon), name.data(),
                             static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
      auto value = line.substr(colon + 1);
      while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
      return utf8(value);
    }
    // The last line has no CRLF, so it ends the scan.
    if (end == std::wstring_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  return {};
}

// Raises one asset request and, once answered, writes its body beside the log
// and one "asset" line; returns the body.
std::function<bool()> request_asset(std::string label, std::function<std::string()> path,
                                    std::function<void(const std::string&)> then = {}) {
  // args stays null until the first poll raises the request. started marks the start of the
  // 10-second wait.
  struct State {
    ResourceArgs* args = nullptr;
    DWORD started = 0;
  };
  // Shared, so every copy of the returned step sees the same request state.
  auto state = std::make_shared<State>();
  return [=]() -> bool {
    auto& p = page();
    // The first poll builds the URI from the origin and the path, and the path is computed only
    // now. The script step therefore sees the script path that the root step found.
    if (state->args == nullptr) {
      const std::wstring uri = p.origin + wide(path());
      // A request no filter covers is never raised. It is logged as "not-filtered", and the step
      // ends.
      if (!filtered(uri)) {
        journal().line("asset " + label + " not-filtered uri=" + utf8(uri));
        return true;
      }
      state->args = new ResourceArgs(uri);
      state->started = GetTickCount();
      // Raised synchronously. A handler may answer at once or take a deferral to answer on a later
      // tick.
      the_view->events.raise(Event::web_resource_requested, the_view->iface(),
                             state->args->as<ICoreWebView2WebResourceRequestedEventArgs>());
    }
    // Polled until answered for up to 10 s. The unsigned tick difference stays right across a
    // GetTickCount wrap.
    if (!state->args->answered()) {
      if (GetTickCount() - state->started < 10000) return false;
      journal().line("asset " + label + " deferral-never-completed");
      state->args->release();
      return true;
    }
    // The response is read through self<Response>, so it must be an object made by this file's
    // CreateWebResourceResponse.
    auto* response = state->args->response ? self<Response>(state->args->response.get()) : nullptr;
    if (response == nullptr) {
      journal().line("asset " + label + " no-response");
    } else {
      const std::string body = read_stream(response->content.get());
      // The body goes to "asset-<label>.bin" beside the log, for the script to compare.
      const std::string file = "asset-" + label + ".bin";
      if (FILE* f = _wfopen((journal().folder() / file).c_str(), L"wb")) {
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
      }
      // The headers are written as a JSON string, so their CRLFs stay within one log line.
      journal().line("asset " + label + " status=" + std::to_string(response->status) +
                     " reason=" + utf8(response->reason) +
                     " type=" + header_value(response->headers, L"Content-Type") +
                     " bytes=" + std::to_string(body.size()) + " file=" + file +
                     " headers=" + Json(utf8(response->headers)).dump());
      // Only answered requests reach the callback, for example the root step's script-path search.
      if (then) then(body);
    }
    // The creation reference is dropped only after the body has been read, so the response stays
    // alive while it is used.
    state->args->release();
    return true;
  };
}

// The deadline is fixed on the first poll, not when the step is built. With ms=1500 and a first
// poll at tick 1000, the step finishes once the tick reaches 2500. The signed difference survives
// a wrap.
std::function<bool()> wait_ms(DWORD ms) {
  auto until = std::make_shared<DWORD>(0);
  return [=] {
    if (*until == 0) *until = GetTickCount() + ms;
    return static_cast<LONG>(GetTickCount() - *until) >= 0;
  };
}

// Raised synchronously. Handlers see source as the sending document's URI and the text as its
// message.
void send_message_from(const std::wstring& source, const std::string& text) {
  journal().note("message " + text.substr(0, 300));
  auto* args = new MessageArgs(source, wide(text));
  the_view->events.raise(Event::web_message_received, the_view->iface(),
                         args->as<ICoreWebView2WebMessageReceivedEventArgs>());
  args->release();
}

void send_message(const std::string& text) { send_message_from(page().origin + L"/", text); }

// Parses each posted answer without throwing, skipping any that is invalid, and returns the first
// whose id matches. Since ids are reused, an earlier answer with the same id wins.
std::optional<Json> answer_for(int id) {
  for (const auto& [thread, text] : page().posted) {
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("id") && j["id"] == id) return j;
  }
  return std::nullopt;
}

// Same search as answer_for, but returns the thread that posted the matching answer.
std::optional<DWORD> answer_thread(int id) {
  for (const auto& [thread, text] : page().posted) {
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("id") && j["id"] == id) return thread;
  }
  return std::nullopt;
}

// Sends one message and waits (bounded) for its answer; `judge` names the
// check and decides it from the answer (nullopt: none came).
std::function<bool()> exchange(Json message, std::function<void(const std::optional<Json>&)> judge,
                               DWORD wait = 5000) {
  // 0 means not sent yet.
  auto sent_at = std::make_shared<DWORD>(0);
  return [=]() -> bool {
    // The message must carry an integer id, because get<int>() is read on every poll.
    const int id = message["id"].get<int>();
    if (*sent_at == 0) {
      *sent_at = GetTickCount() | 1;
      Json m = message;
      // "<right>" is swapped for the key at send time, because the key is known only after the
      // navigation-completed step.
      if (m.contains("key") && m["key"] == "<right>") m["key"] = page().key;
      send_message(m.dump());
    }
    const auto answer = answer_for(id);
    // Keeps polling until an answer arrives or the wait passes. After a timeout, judge gets
    // nullopt.
    if (!answer && GetTickCount() - *sent_at < wait) return false;
    if (answer)
      journal().line("answer " + std::to_string(id) + " " + answer->dump().substr(0, 400));
    judge(answer);
    return true;
  };
}

// Up to 300 bytes of an answer for check details, or "none".
std::string show(const std::optional<Json>& j) { return j ? j->dump().substr(0, 300) : "none"; }

// A refusal is an answer with "ok" false and "value" equal to the given text exactly.
bool refused_with(const std::optional<Json>& j, const char* text) {
  return j && (*j)["ok"] == false && (*j)["value"] == text;
}

// Raises NavigationStarting synchronously and checks afterwards whether the handlers cancelled it
// as expected. Ids count from 101 across all calls.
void navigation(const std::wstring& uri, bool expect_cancel, const std::string& name) {
  static UINT64 next_id = 100;
  auto* args = new NavigationArgs(uri, ++next_id);
  the_view->events.raise(Event::navigation_starting, the_view->iface(),
                         args->as<ICoreWebView2NavigationStartingEventArgs>());
  journal().check(name, (args->cancel != FALSE) == expect_cancel,
                  utf8(uri) + (args->cancel ? " was cancelled" : " was let through"));
  args->release();
}

void read_control();

// Notes every setting with its value and whether it was put. It then checks the three settings
// that must be off, and that nothing else moved from its default.
void settings_report() {
  auto* s = the_view->settings;
  for (std::size_t i = 0; i < kBoolSettings.size(); ++i) {
    journal().note(std::string("setting ") + kBoolSettings[i].name + "=" +
                   (s->values[i] ? "true" : "false") + (s->set[i] ? " (set)" : ""));
  }
  journal().check("setting-devtools-off", s->values[4] == FALSE, "AreDevToolsEnabled is on");
  journal().check("setting-zoom-control-off", s->values[7] == FALSE, "IsZoomControlEnabled is on");
  journal().check("setting-external-drop-off",
                  the_controller != nullptr && the_controller->allow_external_drop == FALSE,
                  "AllowExternalDrop is on");
  std::string changed;
  for (std::size_t i = 0; i < kBoolSettings.size(); ++i) {
    // Indices 4 and 7 are the two settings required to change, so they are not counted as unwanted
    // changes.
    if (i == 4 || i == 7) continue;
    // Only a setting that was put and differs from its default counts. Putting IsScriptEnabled to
    // TRUE is not a change.
    if (s->set[i] && s->values[i] != kBoolSettings[i].fallback) {
      changed += std::string(kBoolSettings[i].name) + " ";
    }
  }
  if (s->user_agent_set) changed += "UserAgent ";
  journal().check("settings-others-default", changed.empty(), "changed: " + changed);
}

// The scripted page, played once the shell navigates.
void play_page() {
  // Queues the whole script. The timer runs the steps in order, and a step returning false is
  // polled again on the next tick.
  auto& p = page();
  auto& steps = p.steps;
  const std::wstring home = p.origin + L"/";

  // The page's own root must not be cancelled by the shell.
  steps.push_back([home] {
    navigation(home, false, "own-navigation-allowed");
    return true;
  });
  // Requests "/" first, because its answer names the script to request next.
  steps.push_back(request_asset(
      "root", [] { return std::string("/"); },
      [](const std::string& body) {
        std::smatch m;
        // Takes the first src="/a/NAME.js" whose name uses only letters, digits, '_', '.' and '-'.
        static const std::regex script(R"re(src="(/a/[A-Za-z0-9_.-]+\.js)")re");
        if (std::regex_search(body, m, script)) {
          page().script_path = m[1];
        }
        journal().check("page-names-its-script", !page().script_path.empty(),
                        "no /a/*.js in the answer to /");
      }));
  // Requests the script the root page named. When none was found, a path under /a/ stands in, so a
  // request is still made.
  steps.push_back(request_asset("script", [] {
    return page().script_path.empty() ? std::string("/a/missing.js") : page().script_path;
  }));
  // Requests a path the page does not have. The logged status and body are left for the script to
  // judge.
  steps.push_back(request_asset("nope", [] { return std::string("/nope"); }));
  // Logs the script path as a fact line, only when one was found.
  steps.push_back([] {
    if (page().script_path.empty()) return true;
    journal().line("fact script-path " + page().script_path);
    return true;
  });
  steps.push_back([] {
    // Only the process's first page: after a browser restart the window is
    // up already.
    static bool first = true;
    if (first) {
      first = false;
      // Judged from the parent window when the first page's completion is about to be raised.
      journal().check("window-hidden-until-page-loaded", IsWindowVisible(page().parent) == FALSE,
                      "the window was shown before its first page loaded");
      const COREWEBVIEW2_COLOR c = the_controller != nullptr
                                       ? the_controller->background
                                       : COREWEBVIEW2_COLOR{255, 255, 255, 255};
      // Passes only for an opaque colour with exactly these RGB values.
      journal().check(
          "view-background-is-the-page's", c.A == 255 && c.R == 0x09 && c.G == 0x09 && c.B == 0x0b,
          "DefaultBackgroundColor is " + std::to_string(c.A) + "," + std::to_string(c.R) + "," +
              std::to_string(c.G) + "," + std::to_string(c.B));
    }
    // Tells the shell the first document finished loading, with navigation id 1.
    auto* args = new CompletedArgs(1);
    the_view->events.raise(Event::navigation_completed, the_view->iface(),
                           args->as<ICoreWebView2NavigationCompletedEventArgs>());
    args->release();
    // The key, as page code of the real engine cannot see it: from the
    // script the shell injected.
    static const std::regex key(R"re(const key = '([0-9a-f]{64})';)re");
    // Every injected script is searched. If several hold a key, the last match wins.
    for (const auto& script : page().scripts) {
      const std::string text = utf8(script);
      std::smatch m;
      if (std::regex_search(text, m, key)) page().key = m[1];
    }
    // Every later step that uses "<right>" depends on this key.
    journal().check("key-in-injected-script", !page().key.empty(), "no 64-hex key in the scripts");
    return true;
  });

  // A string of 64 characters, the length of a real key.
  const Json wrong_key = std::string(64, '0');
  // Wrong key: refused, and nothing runs (the link never reaches the URL
  // handler, the window stays).
  steps.push_back(exchange({{"key", wrong_key},
                            {"id", 1},
                            {"op", "invoke"},
                            {"command", "open_url"},
                            {"args", {{"url", "https://example.com/standin-wrong-key"}}}},
                           [](const std::optional<Json>& a) {
                             // The refusal text must match exactly.
                             journal().check("wrong-key-refused",
                                             refused_with(a, "pedido recusado"), show(a));
                           }));
  // A window command with the wrong key must be refused the same way.
  steps.push_back(exchange({{"key", wrong_key}, {"id", 2}, {"op", "window"}, {"action", "close"}},
                           [](const std::optional<Json>& a) {
                             journal().check("wrong-key-window-refused",
                                             refused_with(a, "pedido recusado"), show(a));
                           }));
  // A message with no key at all must be refused too.
  steps.push_back(exchange({{"id", 3}, {"op", "invoke"}, {"command", "live_stats"}, {"args", {}}},
                           [](const std::optional<Json>& a) {
                             journal().check("missing-key-refused",
                                             refused_with(a, "pedido recusado"), show(a));
                           }));
  // Gives any effect of the refused messages time to show before the window check.
  steps.push_back(wait_ms(1500));
  // The window must still exist and be visible after the refused close request.
  steps.push_back([] {
    journal().check("window-survives-wrong-key",
                    IsWindow(page().parent) != FALSE && IsWindowVisible(page().parent) != FALSE,
                    "the window is gone");
    return true;
  });
  // Right key.
  steps.push_back(exchange(
      {{"key", "<right>"}, {"id", 4}, {"op", "invoke"}, {"command", "live_stats"}, {"args", {}}},
      [](const std::optional<Json>& a) {
        // A live_stats answer must be an ok object that contains "cpu".
        const bool ok =
            a && (*a)["ok"] == true && (*a)["value"].is_object() && (*a)["value"].contains("cpu");
        journal().check("live-stats-answered", ok, show(a));
        // Judged from the posted entry's thread, recorded before on_ui ran.
        const auto thread = answer_thread(4);
        journal().check("live-stats-on-ui-thread", thread && *thread == pump().ui_thread(),
                        "answered on thread " + std::to_string(thread.value_or(0)));
      },
      15000));
  // sys_info gets up to 60 s. Its answer must be posted from the UI thread.
  steps.push_back(exchange(
      {{"key", "<right>"}, {"id", 5}, {"op", "invoke"}, {"command", "sys_info"}, {"args", {}}},
      [](const std::optional<Json>& a) {
        journal().check("sys-info-answered", a && (*a)["ok"] == true && (*a)["value"].is_object(),
                        show(a));
        const auto thread = answer_thread(5);
        journal().check("worker-answer-on-ui-thread", thread && *thread == pump().ui_thread(),
                        "answered on thread " + std::to_string(thread.value_or(0)));
      },
      60000));
  // With the right key, open_url must be answered ok.
  steps.push_back(exchange({{"key", "<right>"},
                            {"id", 6},
                            {"op", "invoke"},
                            {"command", "open_url"},
                            {"args", {{"url", "https://example.com/standin-right-key"}}}},
                           [](const std::optional<Json>& a) {
                             journal().check("open-url-answered", a && (*a)["ok"] == true, show(a));
                           }));
  // A window action outside the allowed set must be refused with this exact text, even with the
  // right key.
  steps.push_back(exchange({{"key", "<right>"}, {"id", 7}, {"op", "window"}, {"action", "resize"}},
                           [](const std::optional<Json>& a) {
                             journal().check("unknown-window-op-refused",
                                             refused_with(a, "operação de janela não permitida"),
                                             show(a));
                           }));
  // The bridge must report the window as maximized.
  steps.push_back(
      exchange({{"key", "<right>"}, {"id", 8}, {"op", "window"}, {"action", "isMaximized"}},
               [](const std::optional<Json>& a) {
                 journal().check("starts-maximized-per-bridge",
                                 a && (*a)["ok"] == true && (*a)["value"] == true, show(a));
               }));
  // The right key from another origin's document (a frame, a page the view
  // was led to): not heard at all.
  steps.push_back([] {
    // The right key and a fresh id, but sent from a document outside the page's origin.
    const Json m = {{"key", page().key},
                    {"id", 9},
                    {"op", "invoke"},
                    {"command", "open_url"},
                    {"args", {{"url", "https://example.com/standin-foreign-source"}}}};
    // A different host entirely.
    send_message_from(L"https://example.com/", m.dump());
    Json lookalike = m;
    lookalike["id"] = 10;
    send_message_from(page().origin + L".example.com/", lookalike.dump());
    return true;
  });
  // Allows time for any answer to ids 9 or 10 to arrive.
  steps.push_back(wait_ms(1500));
  steps.push_back([] {
    // Passes only if neither id got any answer.
    const auto a = answer_for(9), b = answer_for(10);
    journal().check("foreign-source-not-heard", !a && !b, show(a) + " / " + show(b));
    return true;
  });
  // Leaving the private origin.
  steps.push_back([home] {
    // Only the page's own origin may be navigated to. Each other target must be cancelled by a
    // NavigationStarting handler.
    navigation(home + L"a/other", false, "own-subpath-allowed");
    navigation(L"https://example.com/", true, "outside-https-cancelled");
    navigation(L"http://example.com/", true, "outside-http-cancelled");
    navigation(L"file:///C:/windows/win.ini", true, "outside-file-cancelled");
    // The lookalike host must be cancelled as well.
    navigation(page().origin + L".example.com/", true, "lookalike-host-cancelled");
    return true;
  });
  steps.push_back([] {
    // The shell must mark the popup handled and give no new view for it.
    auto* args = new NewWindowArgs(L"https://example.com/popup");
    the_view->events.raise(Event::new_window_requested, the_view->iface(),
                           args->as<ICoreWebView2NewWindowRequestedEventArgs>());
    // The detail says whether a view was given or the request was left unhandled.
    journal().check("new-window-handled", args->handled != FALSE && !args->new_window_given,
                    args->handled ? "a new window was given" : "not handled");
    args->release();
    return true;
  });
  // Writes the settings report, then the "ready" line.
  steps.push_back([] {
    settings_report();
    journal().line("ready");
    return true;
  });
  // The last step never finishes. Each tick it runs queued side steps, then reads new control
  // commands.
  steps.push_back([] {
    auto& side = page().side_steps;
    while (!side.empty() && side.front()()) side.pop_front();
    if (side.empty()) read_control();
    return false;  // the control file drives the rest until the process ends
  });
}

// Logs the kind as a number and raises ProcessFailed synchronously on the newest web view.
void raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  journal().line("process-failed " + std::to_string(static_cast<int>(kind)));
  auto* args = new ProcessFailedArgs(kind);
  the_view->events.raise(Event::process_failed, the_view->iface(),
                         args->as<ICoreWebView2ProcessFailedEventArgs>());
  args->release();
}

// The answers posted since `mark` that carry `id`.
std::vector<Json> answers_since(std::size_t mark, int id) {
  std::vector<Json> out;
  const auto& posted = page().posted;
  for (std::size_t i = mark; i < posted.size(); ++i) {
    const Json j = Json::parse(posted[i].second, nullptr, false);
    if (j.is_object() && j.contains("id") && j["id"] == id) out.push_back(j);
  }
  return out;
}

// A worker's answer due to a page whose render process then ends must never
// reach the page loaded after it, whose ids start over.
void stale_answer_steps() {
  // mark is the number of answers before the test, restarts the count seen at its start, and since
  // the tick of the simulated render exit.
  struct State {
    std::size_t mark = 0;
    int restarts = 0;
    DWORD since = 0;
  };
  // Shared by the steps below, so each step sees what the earlier ones recorded.
  auto state = std::make_shared<State>();
  std::deque<std::function<bool()>> steps;
  // Sends a slow sys_info as id 905, then immediately ends the render process, so its answer can
  // only come due after the page has gone.
  steps.push_back([state] {
    state->restarts = page().restarts;
    state->mark = page().posted.size();
    send_message(Json({{"key", page().key},
                       {"id", 905},
                       {"op", "invoke"},
                       {"command", "sys_info"},
                       {"args", Json::object()}})
                     .dump());
    raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    state->since = GetTickCount();
    return true;
  });
  // Waits up to 15 s for the shell to navigate again after the exit, which shows up as a higher
  // restart count.
  steps.push_back([state] {
    const bool restarted = page().restarts > state->restarts;
    if (!restarted && GetTickCount() - state->since < 15000) return false;
    journal().check("render-exit-reloads", restarted, "no new document after the render exit");
    return true;
  });
  // The new page's own calls, numbered from the same ids.
  steps.push_back(exchange(
      {{"key", "<right>"}, {"id", 906}, {"op", "invoke"}, {"command", "sys_info"}, {"args", {}}},
      [](const std::optional<Json>&) {}, 60000));
  // The new page reuses id 905 for a live_stats call. Only this answer may carry it.
  steps.push_back([state] {
    send_message(Json({{"key", page().key},
                       {"id", 905},
                       {"op", "invoke"},
                       {"command", "live_stats"},
                       {"args", Json::object()}})
                     .dump());
    return true;
  });
  // Allows time for a late sys_info answer to show up.
  steps.push_back(wait_ms(1500));
  // Passes only if exactly one id-905 answer arrived since the mark and it is shaped like
  // live_stats, with "cpu". The earlier sys_info answer was then dropped.
  steps.push_back([state] {
    const auto got = answers_since(state->mark, 905);
    const bool ok = got.size() == 1 && got[0]["ok"] == true && got[0]["value"].is_object() &&
                    got[0]["value"].contains("cpu");
    std::string seen;
    for (const auto& j : got) seen += j.dump().substr(0, 120) + " ";
    journal().check("stale-answer-dropped", ok, "answers to id 905 after the reload: " + seen);
    journal().line("stale-answer done");
    return true;
  });
  // Run by the control reader before it reads on.
  for (auto& step : steps) page().side_steps.push_back(std::move(step));
}

// Commands the test script appends to the control file, one a line:
//   window <action> <id>            the page asks for a window operation
//   resize <edge>                   the host's script asks to resize from an edge
//   process-failed <kind>           browser-exited | render-exited | render-unresponsive
//   stale-answer                    see stale_answer_steps
void read_control() {
  // The path is read once per process. An unset variable disables control commands.
  static const auto path = env(L"KOVATUNE_STANDIN_CONTROL");
  if (!path) return;
  // The whole file is read each time, and reading picks up at control_offset.
  FILE* f = _wfopen(path->c_str(), L"rb");
  if (f == nullptr) return;
  std::string text;
  char buffer[1024];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  std::fclose(f);
  auto& offset = page().control_offset;
  // Consumes only complete lines. Each handled line moves control_offset past its newline.
  while (offset < text.size()) {
    const auto end = text.find('\n', offset);
    // A last line without its newline is left for a later read, once the writer has finished it.
    if (end == std::string::npos) break;
    const std::string line = text.substr(offset, end - offset);
    offset = end + 1;
    char action[64] = {};
    int id = 0;
    // %63s bounds the word to the buffer. "window close 12" sends a window message with action
    // "close" and id 12.
    if (std::sscanf(line.c_str(), "window %63s %d", action, &id) == 2) {
      const Json m = {{"key", page().key}, {"id", id}, {"op", "window"}, {"action", action}};
      send_message(m.dump());
    } else if (std::sscanf(line.c_str(), "resize %63s", action) == 1) {
      // The resize message carries no id, so no answer is looked up for it.
      send_message(Json({{"key", page().key}, {"op", "resize"}, {"edge", action}}).dump());
    } else if (std::sscanf(line.c_str(), "process-failed %63s", action) == 1) {
      const std::string kind = action;
      // An unknown kind consumes the line but raises nothing.
      if (kind == "browser-exited") {
        raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
      } else if (kind == "render-exited") {
        raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
      } else if (kind == "render-unresponsive") {
        raise_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
      }
      return;  // the shell answers from its message loop; the rest waits
    } else if (line == "stale-answer") {
      stale_answer_steps();
      return;  // its steps run before the reader comes back
    }
  }
  // Answers arrive as "posted" lines; the script waits for them itself.
}

}  // namespace

// The check name carries the interface and the slot index, for example
// "modelled-call-ICoreWebView2-57". Each call logs again.
void report_unmodelled(const char* kind, std::size_t slot) {
  journal().check(std::string("modelled-call-") + kind + "-" + std::to_string(slot), false,
                  "the shell called a slot the stand-in does not model");
}

}  // namespace kovatune::standin

using namespace kovatune::standin;
using kovatune::utf8;

// The runtime's entry point, as the installed client DLL exports it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Without a handler nothing could be answered, so the call fails before anything is set up.
  if (handler == nullptr) return E_POINTER;
  // The first call fixes the UI thread and the pump window on this thread. Later calls keep both.
  pump().start();
  // Replaced on every call with the same body. The timer then runs the current page's steps.
  pump().on_tick([] {
    // A handler that runs a modal loop must not re-enter the script.
    static bool busy = false;
    // A step that raises an event whose handler pumps messages would reach this tick again. The
    // flag makes that nested tick return at once.
    if (busy) return;
    busy = true;
    // Runs finished steps one after another within one tick, until a step reports it is not done.
    auto& steps = page().steps;
    while (!steps.empty() && steps.front()()) steps.pop_front();
    busy = false;
  });
  // A null folder is treated as empty text.
  const std::wstring folder = user_data_folder == nullptr ? L"" : user_data_folder;
  journal().note(
      "environment requested: checkRunningInstance=" + std::to_string(check_running_instance) +
      " runtimeType=" + std::to_string(runtime_type) + " options=" + (options ? "set" : "null") +
      " userDataFolder=" + utf8(folder));
  // "?" stands in for an unset LOCALAPPDATA, which makes the prefix test below fail.
  const auto local = env(L"LOCALAPPDATA").value_or(L"?");
  // The folder must be longer than LOCALAPPDATA, start with it case-insensitively, and contain the
  // app's identifier folder name.
  journal().check(
      "profile-under-local-app-data",
      folder.size() > local.size() &&
          CompareStringOrdinal(folder.data(), static_cast<int>(local.size()), local.data(),
                               static_cast<int>(local.size()), TRUE) == CSTR_EQUAL &&
          folder.find(L"com.kovatune.identificador") != std::wstring::npos,
      "userDataFolder " + utf8(folder) + ", LOCALAPPDATA " + utf8(local));
  // Environment requests are numbered from 1 across the process, and the fault ranges count by
  // this number.
  static int created = 0;
  const int number = ++created;
  journal().line("environment requested " + std::to_string(number) + " folder " + utf8(folder));
  auto h = Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  // From the given request on, the handler is kept in a static vector and never invoked. The shell
  // is left waiting.
  if (faults().silent_environment > 0 && number >= faults().silent_environment) {
    journal().note("environment creation never answers");
    static std::vector<Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>> held;
    held.push_back(h);  // kept, as a hung runtime keeps it
    return S_OK;
  }
  std::optional<HRESULT> fails = faults().environment.at(number);
  // The usual profile is a folder ending in a backslash and the identifier.
  const std::wstring usual = L"\\com.kovatune.identificador";
  if (faults().profile_denied && folder.size() >= usual.size() &&
      folder.compare(folder.size() - usual.size(), usual.size(), usual) == 0) {
    // A denied profile overrides any range result for this request.
    fails = E_ACCESSDENIED;
  }
  if (fails) {
    const HRESULT hr = *fails;
    journal().note("environment creation fails with " + hex_hresult(hr));
    // The call succeeds, and the failure reaches the shell later through the handler, with a null
    // environment.
    pump().post([h, hr] { h->lpVtbl->Invoke(h.get(), hr, nullptr); });
    return S_OK;
  }
  // Created with one reference. The posted work drops it after the handler ran, so the shell must
  // AddRef to keep the environment.
  auto* environment = new Environment();
  environment->user_data_folder = folder;
  pump().post([h, environment] {
    h->lpVtbl->Invoke(h.get(), S_OK, environment->as<ICoreWebView2Environment>());
    environment->release();
  });
  return S_OK;
}

// S_FALSE tells COM not to unload the DLL. The pump, the page and the log, all statics here, stay
// alive until the process ends.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return S_FALSE; }
