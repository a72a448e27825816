/*
 * Turns raw page messages into typed requests and builds the JSON replies sent back to the page.
 * Each parser reparses the text itself and compares the shared key in constant time before reading
 * command, action or edge. parse_page_message yields an invoke, a window action or a Refusal,
 * while resize_request matches only resize messages. page_message_id extracts the numeric id that
 * numbered_reply later puts in front of reply_envelope's text.
 */
#include "host/app/page_protocol.hpp"

#include <array>

#include "common/json.hpp"

namespace kovatune::host::app {
namespace {

// Compares without an early exit so a forged key learns nothing from timing.
bool same_key(std::string_view a, std::string_view b) {
  // An empty expected key refuses every message, so an empty supplied key never matches.
  if (a.size() != b.size() || b.empty()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // XOR of a byte pair is zero only when the bytes are equal, and OR-ing keeps any difference:
    // 'a' against 'b' leaves diff at 1.
    diff |=
        static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  }
  return diff == 0;
}

}  // namespace

std::optional<WindowOp> window_op_from_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WindowOp>, 5> kOps{{
      {"minimize", WindowOp::minimize},
      {"toggleMaximize", WindowOp::toggle_maximize},
      {"close", WindowOp::close},
      {"startDragging", WindowOp::start_dragging},
      {"isMaximized", WindowOp::is_maximized},
  }};
  for (const auto& [n, op] : kOps) {
    if (n == name) return op;
  }
  return std::nullopt;
}

PageRequest parse_page_message(std::string_view message, std::string_view key) {
  // Parsing without exceptions means malformed text comes back as a non-object and is refused on
  // the next line.
  const Json msg = Json::parse(message, nullptr, false);
  if (!msg.is_object()) return Refusal{"pedido recusado"};
  const auto k = msg.find("key");
  // The key is checked before op, so a message without the right key gets the same generic refusal
  // whatever it asks for.
  if (k == msg.end() || !k->is_string() || !same_key(k->get_ref<const std::string&>(), key)) {
    return Refusal{"pedido recusado"};
  }
  const auto op = msg.find("op");
  if (op == msg.end() || !op->is_string()) return Refusal{"pedido recusado"};
  if (*op == "invoke") {
    const auto command = msg.find("command");
    if (command == msg.end() || !command->is_string()) return Refusal{"pedido recusado"};
    InvokeRequest req{command->get<std::string>(), {}};
    // A missing or null args leaves args_json empty, and any other value, even a scalar, is
    // reserialized with to_wire.
    if (const auto args = msg.find("args"); args != msg.end() && !args->is_null()) {
      req.args_json = to_wire(*args);
    }
    return req;
  }
  if (*op == "window") {
    const auto action = msg.find("action");
    if (action == msg.end() || !action->is_string())
      return Refusal{"operação de janela não permitida"};
    if (const auto w = window_op_from_name(action->get_ref<const std::string&>())) {
      return WindowRequest{*w};
    }
    return Refusal{"operação de janela não permitida"};
  }
  return Refusal{"pedido recusado"};
}

std::optional<ResizeEdge> resize_request(std::string_view message, std::string_view key) {
  const Json msg = Json::parse(message, nullptr, false);
  if (!msg.is_object()) return std::nullopt;
  const auto op = msg.find("op");
  // A message whose op is not "resize" yields nullopt before its key is looked at.
  if (op == msg.end() || *op != "resize") return std::nullopt;
  const auto k = msg.find("key");
  if (k == msg.end() || !k->is_string() || !same_key(k->get_ref<const std::string&>(), key)) {
    return std::nullopt;
  }
  const auto edge = msg.find("edge");
  if (edge == msg.end() || !edge->is_string()) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, ResizeEdge>, 8> kEdges{{
      {"left", ResizeEdge::left},
      {"right", ResizeEdge::right},
      {"top", ResizeEdge::top},
      {"bottom", ResizeEdge::bottom},
      {"topLeft", ResizeEdge::top_left},
      {"topRight", ResizeEdge::top_right},
      {"bottomLeft", ResizeEdge::bottom_left},
      {"bottomRight", ResizeEdge::bottom_right},
  }};
  for (const auto& [name, value] : kEdges) {
    // Names must match exactly, case included, so "TopLeft" yields nullopt.
    if (name == edge->get_ref<const std::string&>()) return value;
  }
  return std::nullopt;
}

std::string reply_envelope(bool ok, std::string_view value_json) {
  std::string out = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)";
  // An empty value becomes null, so reply_envelope(true, "") gives {"ok":true,"value":null}.
  out += value_json.empty() ? std::string_view("null") : value_json;
  out += '}';
  return out;
}

std::optional<std::uint64_t> page_message_id(std::string_view message) {
  const Json msg = Json::parse(message, nullptr, false);
  if (!msg.is_object()) return std::nullopt;
  const auto id = msg.find("id");
  // Above 2^53 the page's own numbers are no longer exact.
  constexpr std::uint64_t kLargestExact = std::uint64_t{1} << 53;
  // Only unsigned integers are accepted, so an id of -1 or 1.5 yields nullopt.
  if (id == msg.end() || !id->is_number_unsigned()) return std::nullopt;
  const auto value = id->get<std::uint64_t>();
  // The comparison is >=, so 2^53 itself is also rejected.
  if (value >= kLargestExact) return std::nullopt;
  return value;
}

// For example, numbered_reply(7, true, "") gives {"id":7,"ok":true,"value":null}.
std::string numbered_reply(std::uint64_t id, bool ok, std::string_view value_json) {
  // reply_envelope's text after its opening brace.
  return R"({"id":)" + std::to_string(id) + "," + reply_envelope(ok, value_json).substr(1);
}

}  // namespace kovatune::host::app
