// open_url under Wine: the prefix's https handler is a logging program (the
// suite registers it under HKLM\Software\Classes\https\shell\open\command),
// so nothing opens and the log shows exactly what arrived.
#include <string>
#include <vector>

#include "check.hpp"
#include "host/link_opener/link_opener.hpp"

namespace {
using namespace kovatune;
using namespace kovatune::wine_checks;

std::vector<std::string> log_lines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  const std::string text = read_file(log);
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The handler runs detached; give it a while to write, but never forever.
std::vector<std::string> wait_for_lines(const std::filesystem::path& log, std::size_t count,
                                        int tenths = 150) {
  for (int i = 0; i < tenths; ++i) {
    auto lines = log_lines(log);
    if (lines.size() >= count) return lines;
    Sleep(100);
  }
  return log_lines(log);
}

}  // namespace

int wmain() {
  Checks checks("open_url");
  const auto log = own_folder() / L"url-log.txt";
  std::filesystem::remove(log);

  const std::vector<std::string> refused = {
      "",
      "   \t\r\n",
      "Https://example.com",
      "HTTPS://example.com",
      "ftp://example.com/file",
      "file:///C:/Windows/win.ini",
      "C:\\Windows\\notepad.exe",
      "mailto:a@b.c",
      "ms-settings:display",
      "javascript:alert(1)",
      "https://" + std::string(30000 - 8 + 1, 'a'),
  };
  for (const auto& url : refused) {
    const auto answer = host::open_url(url);
    checks.expect(answer.value_or("") == host::kLinkRefused, "refused",
                  url.size() > 60 ? url.substr(0, 60) + "..." : url);
  }

  // Accepted links, in the order they are opened; what the handler should get.
  struct Case {
    std::string url;
    std::string arrives;
  };
  const std::string wa_text =
      "https://wa.me/5511999999999?text=*An%C3%A1lise*%0ACPU%3A%20Ryzen&x=1|2^3<4>5%PATH%";
  const std::vector<Case> accepted = {
      {"  " + wa_text + "\r\n", wa_text},
      {"\xC2\xA0https://example.com/ação já?q=a b&c=%41\xE2\x80\x83",
       "https://example.com/ação já?q=a b&c=%41"},
      {"http://", "http://"},
      {"https://e.com/" + std::string(800, 'b'), "https://e.com/" + std::string(800, 'b')},
  };
  for (const auto& c : accepted) {
    const auto answer = host::open_url(c.url);
    checks.expect(!answer.has_value(), "accepted link answers null", answer.value_or(""));
    // One at a time, so the log's order is the order of the table.
    wait_for_lines(log, static_cast<std::size_t>(&c - accepted.data()) + 1);
  }
  // Deep links of the other two schemes are accepted even with no handler
  // registered: the program only starts rundll32.
  checks.expect(!host::open_url("whatsapp://send?text=oi").has_value(), "whatsapp: answers null");
  checks.expect(!host::open_url("discord:invite").has_value(), "discord: answers null");

  const auto lines = wait_for_lines(log, accepted.size());
  checks.expect(lines.size() == accepted.size(), "one handler start per accepted link, none for refusals",
                std::to_string(lines.size()));
  for (std::size_t i = 0; i < accepted.size() && i < lines.size(); ++i) {
    const std::string want = "L " + hex(accepted[i].arrives);
    const std::string got = unhex(lines[i].substr(std::min<std::size_t>(2, lines[i].size())));
    checks.expect(lines[i] == want, "the link arrives intact",
                  accepted[i].arrives.substr(0, 60) + " (" + std::to_string(accepted[i].arrives.size()) +
                      " bytes) -> " + got.substr(0, 60) + " (" + std::to_string(got.size()) + " bytes)");
  }

  // Opening the same link twice starts two handlers.
  std::filesystem::remove(log);
  checks.expect(!host::open_url("https://example.com/twice").has_value(), "first of two");
  checks.expect(!host::open_url("https://example.com/twice").has_value(), "second of two");
  checks.expect(wait_for_lines(log, 2).size() == 2, "two handler starts");

  // The longest link allowed is handed over; Wine's URL handler drops links
  // of about 1 KB and more before they reach the browser, so whether it
  // arrived is only noted.
  std::filesystem::remove(log);
  const std::string longest = "https://" + std::string(30000 - 8, 'c');
  checks.expect(!host::open_url(longest).has_value(), "a 30000-byte link is accepted and started");
  const auto arrived = wait_for_lines(log, 1, 50);
  checks.note(arrived.empty() ? "the 30000-byte link did not reach the handler (Wine)"
              : arrived[0] == "L " + hex(longest) ? "the 30000-byte link arrived intact"
                                                   : "the 30000-byte link arrived changed");
  return checks.finish();
}
