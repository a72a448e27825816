#pragma once
// What the page-side scripts send to the host, and what the host accepts.
// Every message is JSON text carrying the per-run key; a message without the
// right key, or asking for anything outside the fixed set, is refused before
// any command or window operation runs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovatune::host::app {

// The only window operations the page may ask for.
enum class WindowOp { minimize, toggle_maximize, close, start_dragging, is_maximized };

struct InvokeRequest {
  std::string command;
  std::string args_json;  // "" when the page passed no arguments
};

struct WindowRequest {
  WindowOp op;
};

struct Refusal {
  std::string reason;
};

using PageRequest = std::variant<InvokeRequest, WindowRequest, Refusal>;

// Parses one message and checks its key in constant time.
PageRequest parse_page_message(std::string_view message, std::string_view key);

std::optional<WindowOp> window_op_from_name(std::string_view name);

// Edges and corners of a frameless window. Where the web view covers the
// whole window, the host's own script sees a press on the page's outer
// pixels and asks the host to resize from there:
// {"key":K,"op":"resize","edge":"left|right|top|bottom|topLeft|topRight|bottomLeft|bottomRight"}.
// Not a window operation of the page's: no id, no answer.
enum class ResizeEdge { left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };

// The edge such a message names, after the key check; nullopt for any other
// message (which then goes through parse_page_message as usual).
std::optional<ResizeEdge> resize_request(std::string_view message, std::string_view key);

// The reply the page-side bridge unpacks: {"ok":bool,"value":<json>}. `value_json`
// must already be JSON text (the bridge's answers are).
std::string reply_envelope(bool ok, std::string_view value_json);

// Transports without a reply channel of their own (WebView2's web messages)
// number each request; the answer carries the number back:
// {"id":N,"ok":bool,"value":<json>}. The id is read whatever the key, so a
// refused request still settles; nullopt when the message is not a JSON
// object with a non-negative integer id below 2^53.
std::optional<std::uint64_t> page_message_id(std::string_view message);
std::string numbered_reply(std::uint64_t id, bool ok, std::string_view value_json);

// Fresh key for one run: 32 bytes from the operating system's CSPRNG as 64
// hex digits. Throws std::system_error when the system cannot provide them.
std::string draw_bridge_key();

}  // namespace kovatune::host::app
