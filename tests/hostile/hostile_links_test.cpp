// Links that must never leave through the URL handler, and the few edge forms
// that must, checked end to end: the real open_url (and the real bridge in
// front of it) starting a fake xdg-open found on PATH.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"
#include "host/link_opener/link_opener.hpp"
#include "probes/live/live_state.hpp"

namespace {
namespace fs = std::filesystem;
using kovatune::Json;
using kovatune::host::BridgeAnswer;
using kovatune::host::open_url;

// A folder with a fake xdg-open first on PATH; each start leaves one file
// holding its argument count and its first argument.
class FakeHandler {
 public:
  // Builds a private temporary folder with bin, calls and writing subfolders. It writes the fake
  // handler script into bin and puts bin first on PATH, so open_url finds this script before any
  // real handler.
  FakeHandler() {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
    // passed through data().
    std::string pattern = (fs::temp_directory_path() / "kovatune-hostile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "calls");
    fs::create_directories(dir_ / "writing");
    // Written aside and moved in whole, so a call is only seen once complete.
    const fs::path script = dir_ / "bin" / "xdg-open";
    // Each record holds the argument count, a newline, then the first argument with no trailing
    // newline. That is the "1\n<link>" form every test compares against.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "f=$(mktemp '" << (dir_ / "writing").string() << "/call.XXXXXX')\n"
                          << "printf '%s\\n%s' \"$#\" \"$1\" > \"$f\" && mv \"$f\" '"
                          << (dir_ / "calls").string() << "/'\n";
    ::chmod(script.c_str(), 0755);
    // If PATH was unset, old_path_ stays empty and the new PATH becomes bin followed by a bare
    // colon.
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  // Restores PATH first and then removes the folder. The error_code overload keeps a failed
  // removal from throwing out of the destructor.
  ~FakeHandler() {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Arguments of every finished start, after the sentinel link has arrived.
  std::vector<std::string> calls_after_sentinel(const std::string& sentinel) {
    // The sentinel is a link that must be accepted. Waiting until its record appears gives any
    // handler wrongly started by earlier links time to finish, so callers can expect the
    // sentinel's record alone.
    EXPECT_EQ(open_url(sentinel), std::nullopt);
    // Bounded at 20 seconds. On timeout, the records seen so far are returned and the caller's
    // comparison fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto calls = finished_calls();
      for (const auto& c : calls) {
        // A match needs argument count 1, a newline, then exactly the sentinel.
        if (c == "1\n" + sentinel) return calls;
      }
      if (std::chrono::steady_clock::now() > deadline) return calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Each start finishes on its own; waits (bounded) until `count` are in.
  std::vector<std::string> wait_for_calls(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto calls = finished_calls();
    // Polls every 20 ms until count records exist or 20 seconds pass, then returns whatever is
    // present, possibly fewer.
    while (calls.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      calls = finished_calls();
    }
    return calls;
  }

 private:
  // Reads each file in calls whole and in binary mode, so control characters in an argument are
  // kept. The order follows directory iteration and is unspecified.
  std::vector<std::string> finished_calls() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_ / "calls")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }

  // Root temporary folder, owned by this object and removed in the destructor.
  fs::path dir_;
  // PATH as it was at construction, or empty if it was unset.
  std::string old_path_;
};

struct Case {
  const char* what;
  std::string link;
};

// Every case must be refused. The list covers schemes outside the allowed ones, allowed prefixes
// with the wrong case or missing slashes, paths, option-like text, blank input, and invisible
// non-White_Space characters before a prefix. It also covers links one byte over 30000 before or
// after trimming, and NULs inside the link.
std::vector<Case> hostile_links() {
  return {
      {"file scheme", "file:///etc/passwd"},
      {"javascript scheme", "javascript:alert(1)"},
      {"data scheme", "data:text/html,<script>alert(1)</script>"},
      {"ms-settings scheme", "ms-settings:privacy"},
      {"mailto scheme", "mailto:a@b.c"},
      {"ftp scheme", "ftp://example.com/"},
      {"web prefix in capitals", "HTTPS://example.com/"},
      {"capital H only", "Https://example.com/"},
      {"WhatsApp prefix in capitals", "WHATSAPP://send?text=a"},
      {"https: without slashes", "https:example.com"},
      {"http with one slash", "http:/example.com"},
      {"folder path", "/usr/bin/xterm"},
      {"relative path", "./run.sh"},
      {"drive path", "C:\\Windows\\System32\\calc.exe"},
      {"option-looking text", "--help"},
      {"empty", ""},
      {"only blanks", " \t\r\n "},
      {"only NBSP and U+3000", "\u00a0\u3000"},
      {"zero-width space before the prefix (not White_Space)", "\u200bhttps://example.com/"},
      {"BOM before the prefix (not White_Space)", "\ufeffhttps://example.com/"},
      {"30001 bytes", "https://" + std::string(30001 - 8, 'a')},
      {"30001 bytes after trimming, with padding",
       "  https://" + std::string(30001 - 8, 'a') + "  "},
      {"embedded NUL", std::string("https://example.com/\0--evil", 27)},
      {"NUL right after the prefix", std::string("discord:\0", 9)},
  };
}

// open_url must return the refusal text for every hostile link, and afterwards the sentinel must
// be the only recorded start.
TEST(HostileLinks, RefusedWithNoProcessStarted) {
  FakeHandler handler;
  for (const auto& c : hostile_links()) {
    EXPECT_EQ(open_url(c.link), std::optional<std::string>("link nao permitido")) << c.what;
  }
  const auto calls = handler.calls_after_sentinel("https://sentinel.invalid/refused");
  EXPECT_EQ(calls, std::vector<std::string>{"1\nhttps://sentinel.invalid/refused"});
}

// Sends the same links as open_url commands through a CommandBridge built over a LiveState, which
// answers through a callback.
TEST(HostileLinks, RefusedThroughTheBridgeWithNoProcessStarted) {
  FakeHandler handler;
  kovatune::probes::LiveState live;
  kovatune::host::CommandBridge bridge(live);
  // Collects the callback's answers and expects exactly one. If none came, a default BridgeAnswer
  // is returned so the later checks still run and fail visibly.
  auto call = [&](std::string_view name, const std::string& args) {
    std::vector<BridgeAnswer> answers;
    bridge.handle(name, args, [&](BridgeAnswer a) { answers.push_back(std::move(a)); });
    EXPECT_EQ(answers.size(), 1u) << name << " " << args;
    return answers.empty() ? BridgeAnswer{} : answers.front();
  };
  for (const auto& c : hostile_links()) {
    // The refusal comes back as a JSON string, so a.json holds the text with its quotes.
    const BridgeAnswer a = call("open_url", kovatune::to_wire(Json{{"url", c.link}}));
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_EQ(a.json, "\"link nao permitido\"") << c.what;
  }
  // Argument errors and near-miss names never reach the handler either.
  for (const std::string args :
       {"", "null", "{}", R"({"url":5})", R"({"url":null})", R"({"url":["https://x"]})",
        R"({"URL":"https://x"})", "[1]", "not json", R"({"url":"https://x")"}) {
    // Missing, null, wrong-typed and misnamed url members must all fail. So must non-object
    // arguments and truncated JSON.
    EXPECT_FALSE(call("open_url", args).ok) << args;
  }
  // A trailing space, a different case, a hyphen, or a trailing NUL (length 9) must keep a name
  // from matching open_url.
  for (const std::string_view name :
       {std::string_view("open_url "), std::string_view("Open_url"), std::string_view("open-url"),
        std::string_view("open_url\0", 9)}) {
    EXPECT_FALSE(call(name, R"({"url":"https://example.com/"})").ok) << name;
  }
  const auto calls = handler.calls_after_sentinel("https://sentinel.invalid/bridge");
  EXPECT_EQ(calls, std::vector<std::string>{"1\nhttps://sentinel.invalid/bridge"});
}

// Each edge form must return nullopt and start one handler whose single argument is the trimmed
// link. Blanks, NBSP, U+3000 and U+2028 go from the ends, while inner spaces and shell
// metacharacters stay.
TEST(HostileLinks, EdgeFormsLeaveTrimmedAsOneArgument) {
  FakeHandler handler;
  // Exactly 30000 bytes, the longest accepted link. In the last case, padding and a trailing
  // U+2028 push the raw input over that length, yet it passes once trimmed.
  const std::string longest = "https://" + std::string(30000 - 8, 'b');
  const std::vector<std::pair<std::string, std::string>> cases{
      {"http://", "http://"},
      {"\u00a0https://example.com/nbsp\u3000", "https://example.com/nbsp"},
      {" \t\nhttps://example.com/a b\r\n", "https://example.com/a b"},
      {"whatsapp:send?phone=55&text=a%20b", "whatsapp:send?phone=55&text=a%20b"},
      {"discord:anything; rm -rf ~ $(id) `id`", "discord:anything; rm -rf ~ $(id) `id`"},
      {"  " + longest + "\u2028", longest},
  };
  // The calls are made back to back without waiting, so the handlers may finish in any order.
  for (const auto& [link, sent] : cases) EXPECT_EQ(open_url(link), std::nullopt) << link;
  const auto calls = handler.wait_for_calls(cases.size());
  EXPECT_EQ(calls.size(), cases.size());
  // Each expected record is searched for rather than compared by position. The failure message is
  // cut to 60 characters because the longest link is 30000 bytes.
  for (const auto& [link, sent] : cases) {
    EXPECT_NE(std::find(calls.begin(), calls.end(), "1\n" + sent), calls.end())
        << sent.substr(0, 60);
  }
}

}  // namespace
