/*
 * Checks the page message parser, the resize parser, the reply builders and bridge key drawing
 * against literal JSON text. parse_page_message and resize_request accept a message only when its
 * "key" string equals the host key exactly. Anything else becomes a Refusal or an empty optional.
 * Accepted page messages become an InvokeRequest or a WindowRequest depending on "op", while
 * resize messages are read only by resize_request. page_message_id reads the id even under a wrong
 * key, so a refused request can still get a numbered reply.
 */
#include "host/app/page_protocol.hpp"

#include <gtest/gtest.h>

#include <set>

#include "common/json.hpp"

namespace kovatune::host::app {
namespace {

// A 64-character host key. The refused cases differ from it by type, by length, or only by the
// case of the last character, so the comparison must be exact and case-sensitive.
const std::string kKey(64, 'k');

TEST(PageProtocol, RefusesAnythingWithoutTheKey) {
  // Covers unparseable text, a JSON array, a missing key, an empty key, a numeric key, a short
  // prefix of the key, and a same-length key whose last letter differs only in case.
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"({"op":"invoke","command":"live_stats"})",
      R"({"key":"","op":"invoke","command":"live_stats"})",
      R"({"key":5,"op":"invoke","command":"live_stats"})",
      R"({"key":"kkkk","op":"invoke","command":"live_stats"})",
      R"({"key":"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkK","op":"invoke","command":"live_stats"})",
  };
  for (const char* message : cases) {
    EXPECT_TRUE(std::holds_alternative<Refusal>(parse_page_message(message, kKey))) << message;
  }
}

// Both keys are empty here and still equal, yet the message is refused, so equality alone is not
// enough for acceptance.
TEST(PageProtocol, AnEmptyHostKeyAcceptsNothing) {
  EXPECT_TRUE(std::holds_alternative<Refusal>(
      parse_page_message(R"({"key":"","op":"invoke","command":"x"})", "")));
}

TEST(PageProtocol, InvokeCarriesNameAndArgumentsUnchanged) {
  // The command keeps its trailing space and args keeps its raw JSON text, even a number where a
  // URL string would be expected. Neither is trimmed nor validated at this layer.
  const auto with_args = parse_page_message(
      R"({"key":")" + kKey + R"(","op":"invoke","command":"open_url ","args":{"url":5}})", kKey);
  ASSERT_TRUE(std::holds_alternative<InvokeRequest>(with_args));
  EXPECT_EQ(std::get<InvokeRequest>(with_args).command, "open_url ");
  EXPECT_EQ(std::get<InvokeRequest>(with_args).args_json, R"({"url":5})");

  const auto without =
      parse_page_message(R"({"key":")" + kKey + R"(","op":"invoke","command":"sys_info"})", kKey);
  ASSERT_TRUE(std::holds_alternative<InvokeRequest>(without));
  // With no "args" member, args_json is the empty string, not "null" or "{}".
  EXPECT_EQ(std::get<InvokeRequest>(without).args_json, "");

  // A command that is not a string is refused even under a correct key.
  EXPECT_TRUE(std::holds_alternative<Refusal>(
      parse_page_message(R"({"key":")" + kKey + R"(","op":"invoke","command":7})", kKey)));
}

TEST(PageProtocol, OnlyTheFixedWindowOperations) {
  // Exactly these five actions are accepted. The loop also tries near misses by case, by trailing
  // space, and by unknown names, and each of those must be refused.
  const std::set<std::string> allowed{"minimize", "toggleMaximize", "close", "startDragging",
                                      "isMaximized"};
  for (const char* action :
       {"minimize", "toggleMaximize", "close", "startDragging", "isMaximized", "setSize",
        "setTitle", "maximize", "Close", "isMaximized ", "create"}) {
    const auto request = parse_page_message(
        R"({"key":")" + kKey + R"(","op":"window","action":")" + action + R"("})", kKey);
    EXPECT_EQ(std::holds_alternative<WindowRequest>(request), allowed.count(action) == 1) << action;
  }
  // An allowed action under an unknown op is still refused, so op decides before action is looked
  // at.
  EXPECT_TRUE(std::holds_alternative<Refusal>(
      parse_page_message(R"({"key":")" + kKey + R"(","op":"eval","action":"close"})", kKey)));
}

TEST(PageProtocol, ResizeRequestsNeedTheKeyAndAKnownEdge) {
  // Prefix of a keyed resize message, cut just before the edge value so each case appends its own
  // value and closing brace. Edge names match case-sensitively: "left" is accepted, "Left" is not.
  const std::string right = R"({"key":")" + kKey + R"(","op":"resize","edge":)";
  EXPECT_EQ(resize_request(right + R"("left"})", kKey), ResizeEdge::left);
  EXPECT_EQ(resize_request(right + R"("bottomRight"})", kKey), ResizeEdge::bottom_right);
  const std::string refused[] = {right + R"("middle"})",
                                 right + R"("Left"})",
                                 right + "3}",
                                 right + "null}",
                                 R"({"key":"nope","op":"resize","edge":"left"})",
                                 R"({"op":"resize","edge":"left"})",
                                 R"({"key":")" + kKey + R"(","op":"window","edge":"left"})",
                                 "not json"};
  for (const std::string& message : refused) {
    EXPECT_FALSE(resize_request(message, kKey).has_value()) << message;
  }
  // Not a page request: the page's own parser refuses it like any unknown op.
  EXPECT_TRUE(std::holds_alternative<Refusal>(parse_page_message(right + R"("left"})", kKey)));
}

// The value text is spliced in as raw JSON, so callers must pass valid JSON. An empty value
// becomes null.
TEST(PageProtocol, ReplyEnvelope) {
  EXPECT_EQ(reply_envelope(true, R"({"a":1})"), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(reply_envelope(false, R"("link nao permitido")"),
            R"({"ok":false,"value":"link nao permitido"})");
  EXPECT_EQ(reply_envelope(true, ""), R"({"ok":true,"value":null})");
}

TEST(PageProtocol, NumberedRepliesCarryTheRequestId) {
  // The id 7 is read even though the key is wrong.
  const std::string wrong_key = R"({"key":"nope","id":7,"op":"invoke","command":"live_stats"})";
  EXPECT_EQ(page_message_id(wrong_key), 7u);
  EXPECT_EQ(numbered_reply(7, false, R"("pedido recusado")"),
            R"({"id":7,"ok":false,"value":"pedido recusado"})");
  EXPECT_EQ(numbered_reply(0, true, ""), R"({"id":0,"ok":true,"value":null})");
  // Refused ids: missing, negative, fractional, string-typed, and 2^53. Non-object and unparseable
  // messages give no id either.
  for (const char* message :
       {R"({"op":"invoke"})", R"({"id":-1})", R"({"id":1.5})", R"({"id":"3"})",
        R"({"id":9007199254740992})", "[1]", "not json", ""}) {
    EXPECT_FALSE(page_message_id(message).has_value()) << message;
  }
  // 2^53 − 1, the largest integer a double holds exactly, is the largest id accepted.
  EXPECT_EQ(page_message_id(R"({"id":9007199254740991})"), 9007199254740991u);
}

// Each draw must be 64 lowercase hex digits, and two draws in a row must differ.
TEST(PageProtocol, BridgeKeysAreFreshHex) {
  const std::string a = draw_bridge_key(), b = draw_bridge_key();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kovatune::host::app
