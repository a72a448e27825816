// Linux shell: one frameless GTK3 window whose whole client area is a
// WebKitGTK view showing the embedded page on the private origin.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/app/app_config.hpp"
#include "host/app/assets/asset_server.hpp"
#include "host/app/embedded_files.hpp"
#include "host/app/page_protocol.hpp"
#include "host/app/shell_backend.hpp"

namespace kovatune::host::app {
namespace {

// Deleter for GRef: each GRef owns one GObject reference and may also hold null.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GRef = std::unique_ptr<T, GObjectUnref>;

// For strings GLib allocates (jsc_value_to_string, g_io_channel_read_line), which must be released
// with g_free.
struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// Within 6 px of any side of the view a left press resizes instead of reaching the page; on a view
// 1440 px wide, x from 1434 up is the east edge.
constexpr int kResizeBorder = 6;      // px of the frameless edge that resizes
// Compared with the straight-line travel from the press: a move of (2, 2) is about 2.83 px and
// starts nothing, a move of (3, 0) starts the move.
constexpr double kDragThreshold = 3;  // px of travel before a drag region moves

// Shared with answers still in flight: once the window is gone they are
// dropped instead of touching a dead view.
struct ShellLife {
  // Cleared by on_destroyed and by the shell's destructor; answer checks it before touching the
  // view.
  bool alive = true;
};

// A page request waiting for its answer. Only ever used on the main thread;
// when the last owner goes away on a worker, the GObjects are released on
// the main thread instead.
struct PendingReply {
  // Both pointers hold references of their own, taken in the constructor and released in the
  // destructor.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::shared_ptr<ShellLife> life;

  // The references keep the reply and its JS context alive after the signal handler returns, while
  // the bridge works on the request.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c, std::shared_ptr<ShellLife> l)
      : reply(webkit_script_message_reply_ref(r)),
        context(JSC_CONTEXT(g_object_ref(c))),
        life(std::move(l)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The last owner can be a worker thread that dropped its copy of reply_fn, so the unrefs are
  // handed to the default main context; on its owning thread they run at once.
  ~PendingReply() {
    // A plain copy of the two pointers, since this object is gone by the time the release runs.
    struct Release {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Release*>(data);
          webkit_script_message_reply_unref(r->reply);
          g_object_unref(r->context);
          return G_SOURCE_REMOVE;
        },
        new Release{reply, context}, [](gpointer data) { delete static_cast<Release*>(data); });
  }

  // Main thread only.
  void answer(bool ok, std::string_view value_json) const {
    // After the window is destroyed the answer is dropped; the references are still released by
    // the destructor.
    if (!life->alive) return;
    const std::string envelope = reply_envelope(ok, value_json);
    // The envelope is parsed as JSON in the page's own context; when it does not parse, the page
    // gets an error message instead of a value.
    GRef<JSCValue> value(jsc_value_new_from_json(context, envelope.c_str()));
    if (value == nullptr || jsc_value_is_undefined(value.get())) {
      webkit_script_message_reply_return_error_message(reply, "resposta inválida do host");
      return;
    }
    webkit_script_message_reply_return_value(reply, value.get());
  }
};

bool is_private_origin(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view u(uri);
  const std::string prefix = std::string(kOrigin) + "/";
  return u.substr(0, prefix.size()) == prefix;
}

std::string origin_pattern() { return std::string(kOrigin) + "/*"; }

// The loader owns the pixbuf it decodes, so an extra reference is taken before the loader is
// unreferenced; a failed write or close gives null.
GRef<GdkPixbuf> pixbuf_from_png(std::string_view png) {
  GRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (loader == nullptr) return nullptr;
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()),
                               png.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return GRef<GdkPixbuf>(pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

// The shell must be built before it runs, and every signal and source callback gets `this` as its
// data, so the destructor removes the sources before the object goes away.
class GtkShell final : public ShellBackend {
 public:
  GtkShell() = default;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // The dead flag comes first so that queued answers are dropped; destroying the window emits
  // "destroy", which runs on_destroyed.
  ~GtkShell() override {
    life_->alive = false;
    if (resize_idle_ != 0) g_source_remove(resize_idle_);
    if (stdin_watch_ != 0) g_source_remove(stdin_watch_);
    for (guint id : signal_sources_) g_source_remove(id);
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  // The order matters: the web context must exist before the view is created with it, and the
  // window before the view is added to it; loading and showing come last.
  void build(const ShellSetup& setup) override {
    bridge_ = setup.bridge;
    key_ = setup.bridge_key;
    page_script_ = setup.page_script;
    automation_ = is_automation_requested();

    g_set_prgname(std::string(kIdentity.executable).c_str());
    g_set_application_name(std::string(kIdentity.product_name).c_str());
    // Fails when no display can be opened; the error names DISPLAY, empty when the variable is
    // unset.
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = std::getenv("DISPLAY");
      throw StartupError(std::string("não foi possível abrir a tela (DISPLAY=") +
                         (display != nullptr ? display : "") + ")");
    }
    if (kMainWindow.dark_theme) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    build_web_context();
    build_window();
    build_web_view();
#ifdef KOVATUNE_TEST_AUTOMATION
    if (automation_) start_automation();
#endif
    // A polite stop (logout, Ctrl+C in a terminal) closes the window the
    // normal way, so the process still ends with status 0.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      // Each source returns CONTINUE, so a repeated signal closes again; the ids are kept for the
      // destructor to remove.
      signal_sources_.push_back(g_unix_signal_add(
          signal_number,
          [](gpointer self) -> gboolean {
            auto* shell = static_cast<GtkShell*>(self);
            if (shell->window_ != nullptr) gtk_window_close(GTK_WINDOW(shell->window_));
            return G_SOURCE_CONTINUE;
          },
          this));
    }

    // The request path "/" loses its trailing slash, becomes "" and resolves to "index.html".
    webkit_web_view_load_uri(view_, (std::string(kOrigin) + "/").c_str());
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  // Blocks in gtk_main until on_destroyed quits the loop, and always returns 0.
  int run() override {
    gtk_main();
    return 0;
  }

 private:
  // Only test builds can be driven from outside; the program users run
  // ignores the variable.
  static bool is_automation_requested() {
#ifdef KOVATUNE_TEST_AUTOMATION
    // Only the exact value "1" turns automation on; "true" or "yes" leave it off.
    const char* flag = std::getenv("KOVATUNE_TEST_AUTOMATION");
    return flag != nullptr && std::strcmp(flag, "1") == 0;
#else
    return false;
#endif
  }

  // --- web context and private origin ------------------------------------

  void build_web_context() {
    // Ephemeral: the default context writes caches and storage under the
    // user's home, and this program keeps nothing between runs.
    context_.reset(webkit_web_context_new_ephemeral());
    // The document viewer model asks WebKit for the least caching; every asset already comes from
    // memory.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Every URI on this scheme reaches serve_request, which itself refuses any other host.
    webkit_web_context_register_uri_scheme(
        context_.get(), std::string(kScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer) { serve_request(request); }, nullptr,
        nullptr);
  }

  // Answers one scheme request from the embedded table, or finishes it with a not-found error.
  static void serve_request(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!is_private_origin(uri) && std::string_view(uri) != kOrigin) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "origem desconhecida");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A missing path is served as "", which resolve treats as the index page.
    auto served = assets::serve(assets::embedded_table(), path != nullptr ? path : "");
    if (!served) {
      GError* error =
          g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "página não embutida no programa");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The body moves to the heap and is owned by the GBytes, whose free function deletes it once
    // the stream and response let go, so it is never copied.
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GRef<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The size is read before our own reference is dropped; the stream keeps one of its own.
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);
    GRef<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), served->mime.c_str());
    // Only the type itself, so that fetch() on the page sees what it got.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served->mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // --- window ---------------------------------------------------------------

  void build_window() {
    // Sets the title, minimum size and icons, and asks for maximizing before the window is shown,
    // so it opens maximized.
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(window_);
    gtk_window_set_title(win, std::string(kMainWindow.title).c_str());
    gtk_window_set_role(win, std::string(kMainWindow.label).c_str());
    gtk_window_set_decorated(win, kMainWindow.decorated ? TRUE : FALSE);
    gtk_window_set_resizable(win, TRUE);
    gtk_window_set_default_size(win, kMainWindow.width, kMainWindow.height);
    GdkGeometry hints{};
    hints.min_width = kMainWindow.min_width;
    hints.min_height = kMainWindow.min_height;
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    set_icons(win);
    if (kMainWindow.maximized) gtk_window_maximize(win);

    // Destroying the window, by close or by the destructor, clears the shell's pointers and ends
    // the main loop.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<GtkShell*>(self)->on_destroyed();
                     }),
                     this);
    // Keeps maximized_ current for edge_at, toggle_maximize and is_maximized; FALSE lets GTK's own
    // handlers run too.
    g_signal_connect(
        window_, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          shell->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
          shell->schedule_resized_event();
          return FALSE;
        }),
        this);
    // Fires many times during a resize; schedule_resized_event folds these into one page event.
    g_signal_connect(window_, "size-allocate",
                     G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
                       static_cast<GtkShell*>(self)->schedule_resized_event();
                     }),
                     this);
  }

  // Each decoded pixbuf's reference passes into the list; the two GTK setters take their own, and
  // g_list_free_full drops the list's.
  static void set_icons(GtkWindow* win) {
    // Without the icons the app still starts; nothing to report.
    GList* icons = nullptr;
    for (std::string_view png :
         {embedded::icon_png_16, embedded::icon_png_24, embedded::icon_png_32,
          embedded::icon_png_48, embedded::icon_png_64, embedded::icon_png_128,
          embedded::icon_png_256}) {
      if (auto pixbuf = pixbuf_from_png(png)) icons = g_list_append(icons, pixbuf.release());
    }
    // No icon decoded: the window keeps the default.
    if (icons == nullptr) return;
    gtk_window_set_default_icon_list(icons);
    gtk_window_set_icon_list(win, icons);
    g_list_free_full(icons, g_object_unref);
  }

  // The view is destroyed with the window, so both pointers are cleared before anything else can
  // use them; then the loop quits and run returns.
  void on_destroyed() {
    window_ = nullptr;
    view_ = nullptr;
    life_->alive = false;
    gtk_main_quit();
  }

  // At most one idle source is pending, so a burst of allocations yields one "kovatune:resized"
  // event; after destruction nothing is scheduled.
  void schedule_resized_event() {
    if (resize_idle_ != 0 || view_ == nullptr) return;
    resize_idle_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          // Cleared first so that a resize during the dispatch can schedule another event.
          shell->resize_idle_ = 0;
          if (shell->view_ != nullptr) {
            webkit_web_view_evaluate_javascript(
                shell->view_, "window.dispatchEvent(new Event('kovatune:resized'))", -1, nullptr,
                nullptr, nullptr, nullptr, nullptr);
          }
          return G_SOURCE_REMOVE;
        },
        this);
  }

  // --- web view -------------------------------------------------------------

  void build_web_view() {
    // The content manager carries the injected page script and the message handler that takes
    // replies.
    GRef<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const std::string pattern = origin_pattern();
    // WebKit expects a NULL-terminated list of URI patterns.
    const gchar* allow[] = {pattern.c_str(), nullptr};
    // The per-run key sits in this script; only the private origin's top
    // frame gets it.
    WebKitUserScript* script =
        webkit_user_script_new(page_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
    const std::string handler(kMessageHandler);
    // The handler name is also the detail of the signal connected below; the two must match for
    // messages to arrive.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content.get(), signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
                       static_cast<GtkShell*>(self)->on_page_message(message, reply);
                       // TRUE tells WebKit the reply is taken; PendingReply answers it later,
                       // possibly after the bridge finishes on another thread.
                       return TRUE;
                     }),
                     this);

    GRef<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_enable_javascript(settings.get(), TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    // Without a GPU, accelerated compositing goes through software GL: the web
    // process grew by ~150 MB and animations cost most of a core. Painting
    // without compositing keeps both low; backdrop-filter blur is the one
    // effect it does not draw.
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The properties are set at creation so that the view uses the ephemeral context, the content
    // manager and the settings; the window takes ownership when the view is added.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content.get(), "settings",
                                         settings.get(), nullptr));
    // Files dropped on the window go to the page, which cancels them.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    // Every navigation, new window and response passes through on_decide_policy.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // A null widget means window.open and target links create no second view.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    // TRUE suppresses WebKit's context menu everywhere.
    g_signal_connect(view_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    // Connected before WebKit's own handlers so edge presses never reach the page.
    gtk_widget_add_events(GTK_WIDGET(view_), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                                 GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view_, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                       return static_cast<GtkShell*>(self)->on_button_press(event);
                     }),
                     this);
    // Only the release of the recorded button ends the press and disarms the drag; FALSE lets the
    // page see the release.
    g_signal_connect(view_, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                       auto* shell = static_cast<GtkShell*>(self);
                       if (event->button == shell->press_.button) {
                         shell->press_.held = false;
                         shell->drag_armed_ = false;
                       }
                       return FALSE;
                     }),
                     this);
    g_signal_connect(view_, "motion-notify-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, gpointer self) -> gboolean {
                       return static_cast<GtkShell*>(self)->on_motion(event);
                     }),
                     this);
#ifdef KOVATUNE_TEST_AUTOMATION
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                       auto* shell = static_cast<GtkShell*>(self);
                       if (event == WEBKIT_LOAD_FINISHED && shell->automation_) {
                         std::printf("load-finished %lld %s\n",
                                     static_cast<long long>(g_get_real_time() / 1000),
                                     webkit_web_view_get_uri(view));
                         std::fflush(stdout);
                       }
                     }),
                     this);
#endif
  }

  // Always returns TRUE after deciding, so WebKit's default decision never applies: navigation
  // stays on the private origin, new windows are refused, and only responses the view can show are
  // used.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // A link to an outside site is ignored and the page stays where it is.
        if (is_private_origin(uri)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // Never download: a response the view cannot show is dropped.
        auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      default:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }

  // --- pointer: edge resize and drag regions --------------------------------

  // Which frameless edge (if any) a point of the view lies on.
  std::optional<GdkWindowEdge> edge_at(double x, double y) const {
    // No edges while maximized or once the view is gone.
    if (maximized_ || view_ == nullptr) return std::nullopt;
    const int w = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
    const int h = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
    const bool left = x < kResizeBorder, right = x >= w - kResizeBorder;
    const bool top = y < kResizeBorder, bottom = y >= h - kResizeBorder;
    // Corners are tested before single sides: on a 1440 by 900 view, (2, 897) lies in both the
    // bottom and the left band and gives SOUTH_WEST.
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
  }

  // Names from the CSS cursor set, looked up by gdk_cursor_new_from_name.
  static const char* edge_cursor_name(std::optional<GdkWindowEdge> edge) {
    if (!edge) return nullptr;
    switch (*edge) {
      case GDK_WINDOW_EDGE_NORTH_WEST:
        return "nw-resize";
      case GDK_WINDOW_EDGE_NORTH_EAST:
        return "ne-resize";
      case GDK_WINDOW_EDGE_SOUTH_WEST:
        return "sw-resize";
      case GDK_WINDOW_EDGE_SOUTH_EAST:
        return "se-resize";
      case GDK_WINDOW_EDGE_NORTH:
        return "n-resize";
      case GDK_WINDOW_EDGE_SOUTH:
        return "s-resize";
      case GDK_WINDOW_EDGE_WEST:
        return "w-resize";
      case GDK_WINDOW_EDGE_EAST:
        return "e-resize";
    }
    return nullptr;
  }

  // WebKit only sets the view's cursor when the page's cursor changes, so a
  // resize cursor set here stays until the pointer leaves the edge.
  void update_edge_cursor(double x, double y) {
    const char* name = edge_cursor_name(edge_at(x, y));
    // The names are string literals from edge_cursor_name, so comparing pointers is enough, and
    // the GdkWindow is only touched when the edge changes.
    if (name == edge_cursor_) return;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(view_));
    if (gdk_window == nullptr) return;
    if (name != nullptr) {
      GRef<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), name));
      gdk_window_set_cursor(gdk_window, cursor.get());
    } else {
      gdk_window_set_cursor(gdk_window, nullptr);
    }
    edge_cursor_ = name;
  }

  // Every single press of any button is recorded for a later drag; only a left press on an edge
  // starts a resize, and TRUE keeps that press from the page.
  gboolean on_button_press(GdkEventButton* event) {
    if (event->type == GDK_BUTTON_PRESS) {
      press_ = Press{true, event->button, event->x_root, event->y_root, event->time};
      drag_armed_ = false;
    }
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    const auto edge = edge_at(event->x, event->y);
    if (!edge) return FALSE;
    // The press now belongs to the resize, so a start_dragging that follows cannot arm a move.
    press_.held = false;
    gtk_window_begin_resize_drag(GTK_WINDOW(window_), *edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                 event->time);
    return TRUE;
  }

  gboolean on_motion(GdkEventMotion* event) {
    // The cursor is only updated with no button held, so it does not change during a drag or a
    // text selection.
    if ((event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) == 0) {
      update_edge_cursor(event->x, event->y);
    }
    // A move needs all three: the page armed it, the press is still held, and the left button is
    // still down.
    if (!drag_armed_ || !press_.held || (event->state & GDK_BUTTON1_MASK) == 0) return FALSE;
    const double dx = event->x_root - press_.x_root, dy = event->y_root - press_.y_root;
    if (std::hypot(dx, dy) < kDragThreshold) return FALSE;
    drag_armed_ = false;
    press_.held = false;
    // The move starts from the original press point and button, so the window follows the pointer
    // from where it was pressed.
    gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(press_.button),
                               static_cast<gint>(press_.x_root), static_cast<gint>(press_.y_root),
                               event->time);
    return TRUE;
  }

  // --- page requests -------------------------------------------------------

  void on_page_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    // The pending reply is made first so that every path below answers the page exactly through
    // it.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), life_);
    if (!jsc_value_is_string(message)) {
      pending->answer(false, to_json_string("pedido recusado"));
      return;
    }
    GCharPtr text(jsc_value_to_string(message));
    // The message text and the per-run key go to parse_page_message, which yields a refusal, a
    // window request or an invoke request.
    PageRequest request = parse_page_message(text.get(), key_);
    if (auto* refusal = std::get_if<Refusal>(&request)) {
      pending->answer(false, to_json_string(refusal->reason));
    } else if (auto* window_request = std::get_if<WindowRequest>(&request)) {
      run_window_op(window_request->op, *pending);
    } else {
      invoke(std::get<InvokeRequest>(request), std::move(pending));
    }
  }

  // Escapes only quotes and backslashes: a"b becomes "a\"b".
  static std::string to_json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

  // reply_fn holds its own copy of pending, so the reply outlives this call; the Delivery is freed
  // by its destroy notify even when the callback never runs.
  void invoke(const InvokeRequest& request, std::shared_ptr<PendingReply> pending) {
    struct Delivery {
      std::shared_ptr<PendingReply> pending;
      BridgeAnswer answer;
    };
    auto reply_fn = [pending](BridgeAnswer answer) {
      // Answers of the four data commands come from worker threads; the
      // view is only touched on the main thread.
      g_main_context_invoke_full(
          nullptr, G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto* d = static_cast<Delivery*>(data);
            d->pending->answer(d->answer.ok, d->answer.json);
            return G_SOURCE_REMOVE;
          },
          new Delivery{pending, std::move(answer)},
          [](gpointer data) { delete static_cast<Delivery*>(data); });
    };
    try {
      // When handle throws, the page gets an internal failure message.
      bridge_->handle(request.command, request.args_json, reply_fn);
    } catch (const std::exception&) {
      pending->answer(false, to_json_string("falha interna do host"));
    }
  }

  // Every op answers once: close and is_maximized answer and return early, the others fall through
  // to the "null" answer at the end.
  void run_window_op(WindowOp op, const PendingReply& pending) {
    GtkWindow* win = GTK_WINDOW(window_);
    switch (op) {
      case WindowOp::minimize:
        gtk_window_iconify(win);
        break;
      case WindowOp::toggle_maximize:
        if (maximized_) {
          gtk_window_unmaximize(win);
        } else {
          gtk_window_maximize(win);
        }
        break;
      case WindowOp::close:
        // The answer goes before the close, which runs from an idle after this handler returns.
        pending.answer(true, "null");
        // Closing destroys the view; let the answer leave first.
        g_idle_add(
            [](gpointer self) -> gboolean {
              auto* shell = static_cast<GtkShell*>(self);
              if (shell->window_ != nullptr) gtk_window_close(GTK_WINDOW(shell->window_));
              return G_SOURCE_REMOVE;
            },
            this);
        return;
      case WindowOp::start_dragging:
        // The move itself starts on the first motion with the button held.
        if (press_.held && press_.button == 1) drag_armed_ = true;
        break;
      case WindowOp::is_maximized:
        pending.answer(true, maximized_ ? "true" : "false");
        return;
    }
    pending.answer(true, "null");
  }

  // --- test automation (test builds, KOVATUNE_TEST_AUTOMATION=1 only) -------
  // Reads one request per line on stdin, "ID BODY": BODY is a JavaScript
  // function body run in the page (a returned promise is awaited); the answer
  // is printed on stdout as "result ID {...}", so that a caller which gave up
  // waiting for one answer still matches the later ones to their requests.
#ifdef KOVATUNE_TEST_AUTOMATION
  void start_automation() {
    // Watches file descriptor 0; the watch holds its own channel reference, so ours is dropped at
    // once.
    GIOChannel* channel = g_io_channel_unix_new(0);
    stdin_watch_ = g_io_add_watch(
        channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](GIOChannel* source, GIOCondition, gpointer self) -> gboolean {
          auto* shell = static_cast<GtkShell*>(self);
          gchar* line = nullptr;
          gsize length = 0;
          // End of input or an error removes the watch and clears its id; a normal line keeps it.
          const GIOStatus status = g_io_channel_read_line(source, &line, &length, nullptr, nullptr);
          if (status != G_IO_STATUS_NORMAL) {
            g_free(line);
            shell->stdin_watch_ = 0;
            return G_SOURCE_REMOVE;
          }
          GCharPtr owned(line);
          if (shell->view_ != nullptr && length > 0) {
            shell->run_automation_line(std::string_view(owned.get(), length));
          }
          return G_SOURCE_CONTINUE;
        },
        this);
    g_io_channel_unref(channel);
  }

  // "7 return 1+1" gives ID "7" and body "return 1+1", answered as result 7 {"ok":true,"value":2};
  // a malformed line is answered with the ID "-".
  void run_automation_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    // Heap-allocated so it can travel to the async callback, which takes it back into a
    // unique_ptr.
    auto id = std::make_unique<std::string>(line.substr(0, space));
    const bool id_ok = !id->empty() && id->find_first_not_of(
                                           "0123456789abcdefghijklmnopqrstuvwxyz"
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ_-") == std::string::npos;
    if (!id_ok || space == std::string_view::npos) {
      std::printf("result - {\"ok\":false,\"error\":\"expected: ID BODY\"}\n");
      std::fflush(stdout);
      return;
    }
    const std::string body(line.substr(space + 1));
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
          const std::unique_ptr<std::string> request_id(static_cast<std::string*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(object), result, &error);
          if (value == nullptr) {
            std::printf("result %s {\"ok\":false,\"error\":%s}\n", request_id->c_str(),
                        to_json_string(error != nullptr ? error->message : "?").c_str());
            if (error != nullptr) g_error_free(error);
          } else {
            // undefined, or a value with no JSON form, prints as null.
            GCharPtr json(jsc_value_is_undefined(value) ? g_strdup("null")
                                                        : jsc_value_to_json(value, 0));
            std::printf("result %s {\"ok\":true,\"value\":%s}\n", request_id->c_str(),
                        json ? json.get() : "null");
            g_object_unref(value);
          }
          std::fflush(stdout);
        },
        id.release());
  }
#endif

  // Root coordinates of the last single press, for moving the window later.
  struct Press {
    bool held = false;
    guint button = 0;
    double x_root = 0, y_root = 0;
    guint32 time = 0;
  };

  // Not owned; set by build from the setup.
  CommandBridge* bridge_ = nullptr;
  // The per-run key every page message must carry.
  std::string key_;
  // Injected at document start into the private origin's top frame.
  std::string page_script_;
  bool automation_ = false;
  // Shared with every PendingReply so that late answers see when the shell is gone.
  std::shared_ptr<ShellLife> life_ = std::make_shared<ShellLife>();
  GRef<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;    // owned by GTK's toplevel list
  WebKitWebView* view_ = nullptr;  // owned by window_
  bool maximized_ = false;
  Press press_;
  // Set by start_dragging, cleared by release, by a new press and when the move starts.
  bool drag_armed_ = false;
  const char* edge_cursor_ = nullptr;  // resize cursor currently shown, if any
  // Id of the pending resize event source, or 0 when none is pending.
  guint resize_idle_ = 0;
  // Id of the stdin watch in test builds, or 0.
  guint stdin_watch_ = 0;
  // The three Unix signal sources, removed by the destructor.
  std::vector<guint> signal_sources_;
};

}  // namespace

// Returns an unbuilt shell; build must come before run.
std::unique_ptr<ShellBackend> make_shell_backend() { return std::make_unique<GtkShell>(); }

}  // namespace kovatune::host::app
