/*
 * Checks allowed_link, which trims a link and decides whether it may be handed to the system
 * handler, through a parameterized table. It then checks open_url end to end against a fake
 * xdg-open placed first on PATH, which logs each run's argument count and first argument under
 * that run's process id. received waits for those logs before reading them. TearDown requires that
 * no zombie children remain, so every handler open_url starts must be reaped. A missing handler
 * and one that cannot start must produce their specific error texts.
 */
#include "host/link_opener/link_opener.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/child_processes.hpp"

namespace kovatune::host {
namespace {

using testing::TempDir;

struct LinkCase {
  const char* name;
  std::string url;
  // Holds the trimmed link allowed_link should give back.
  std::optional<std::string> handed_over;  // nullopt: refused
};

std::string sized_https(std::size_t bytes) {
  return "https://x.example/" + std::string(bytes - 18, 'a');
}

class AllowedLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(AllowedLink, Table) {
  const auto got = allowed_link(GetParam().url);
  // The result is rebuilt as an optional string so it can be compared directly with handed_over.
  EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, GetParam().handed_over);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllowedLink,
    ::testing::Values(
        LinkCase{"https", "https://wa.me/x?text=a%20b", "https://wa.me/x?text=a%20b"},
        LinkCase{"exactly_http", "http://", "http://"},
        LinkCase{"whatsapp_slashes", "whatsapp://send?phone=1", "whatsapp://send?phone=1"},
        LinkCase{"whatsapp_plain", "whatsapp:send?phone=1", "whatsapp:send?phone=1"},
        LinkCase{"discord", "discord:x", "discord:x"},
        LinkCase{"spaces_and_breaks", " \t\r\nhttps://a.b/ c\n ", "https://a.b/ c"},
        LinkCase{"nbsp_before", "\xC2\xA0https://a.b", "https://a.b"},
        LinkCase{"ideographic_space_after", "https://a.b\xE3\x80\x80", "https://a.b"},
        LinkCase{"max_bytes", sized_https(30000), sized_https(30000)},
        LinkCase{"max_bytes_after_trim", "  " + sized_https(30000) + "\n", sized_https(30000)},
        LinkCase{"one_byte_over", sized_https(30001), std::nullopt},
        LinkCase{"capital_h", "Https://a.b", std::nullopt},
        LinkCase{"upper_whatsapp", "WhatsApp:x", std::nullopt},
        LinkCase{"ftp", "ftp://a.b", std::nullopt},
        LinkCase{"file", "file:///etc/passwd", std::nullopt},
        LinkCase{"javascript", "javascript:alert(1)", std::nullopt},
        LinkCase{"mailto", "mailto:a@b.c", std::nullopt},
        LinkCase{"path", "/usr/bin/xterm", std::nullopt},
        LinkCase{"http_no_slashes", "http:a.b", std::nullopt}, LinkCase{"empty", "", std::nullopt},
        LinkCase{"blank", " \xE2\x80\xA8\t", std::nullopt},
        LinkCase{"embedded_nul", std::string("https://a.b/\0--x", 16), std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A fake xdg-open first on PATH that writes its arguments, one file per run.
class FakeHandler : public ::testing::Test {
 protected:
  // Each run writes argc.<pid> first, then writes its argument to a .tmp file and renames it to
  // arg1.<pid>. A finished arg1 log therefore implies its argc log exists, and the pid keeps
  // repeated runs apart.
  FakeHandler() {
    testing::write_script(bin_.path() / "xdg-open",
                          "printf '%s' \"$#\" > \"" + (log_.path() / "argc.$$").string() +
                              "\"\nprintf '%s' \"$1\" > \"" +
                              (log_.path() / "arg1.$$.tmp").string() + "\"\nmv \"" +
                              (log_.path() / "arg1.$$.tmp").string() + "\" \"" +
                              (log_.path() / "arg1.$$").string() + "\"");
  }
  void TearDown() override {
    // A handler that was started but never reaped would remain as a zombie child; eventually
    // retries until there are none.
    EXPECT_TRUE(testing::eventually([] { return testing::zombie_children().empty(); }));
  }

  // Arguments the handler received, once `runs` runs have finished writing.
  std::multiset<std::string> received(std::size_t runs) {
    // Waits for at least runs finished arg1 logs, but does not check whether eventually succeeded,
    // so a timeout shows as a mismatch in the caller. Each log's matching argc log must read "1".
    std::multiset<std::string> args;
    testing::eventually([&] { return count_logs("arg1.") >= runs; });
    for (const auto& entry : std::filesystem::directory_iterator(log_.path())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with("arg1.") && !name.ends_with(".tmp")) {
        args.insert(*testing::read_whole(entry.path()));
        // substr(5) drops "arg1.", leaving the pid that names the matching argc file.
        EXPECT_EQ(testing::read_whole(log_.path() / ("argc." + name.substr(5))), "1");
      }
    }
    return args;
  }

  // Counts finished logs with the given prefix and skips .tmp files still being written.
  std::size_t count_logs(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(log_.path())) {
      const auto name = entry.path().filename().string();
      n += name.starts_with(prefix) && !name.ends_with(".tmp");
    }
    return n;
  }

  TempDir bin_;
  TempDir log_;
  // Declared after bin_ so its path exists when PATH is built. Members are destroyed in reverse
  // order, so PATH is restored before the folders go. The system path follows bin_ so the script
  // can find mv.
  testing::ScopedEnv path_{"PATH", bin_.path().string() + ":" + testing::system_path()};
};

TEST_F(FakeHandler, HandsTheTrimmedLinkOverAsOneArgument) {
  // Contains quotes, $(id), backticks, a semicolon and spaces. Receiving it unchanged as one
  // argument shows that no shell interpreted it.
  const std::string link = "https://wa.me/5511999999999?text=*Ol%C3%A1*%20\"x\" $(id) `id`; a b";
  // The leading NBSP and space and the trailing CRLF are trimmed away.
  EXPECT_EQ(open_url("\xC2\xA0 " + link + "\r\n"), std::nullopt);
  EXPECT_EQ(received(1), std::multiset<std::string>{link});
}

TEST_F(FakeHandler, SameLinkTwiceStartsTwoHandlers) {
  // Nothing is deduplicated: the same link twice starts two runs, kept apart by their pids.
  EXPECT_EQ(open_url("discord:x"), std::nullopt);
  EXPECT_EQ(open_url("discord:x"), std::nullopt);
  EXPECT_EQ(received(2), (std::multiset<std::string>{"discord:x", "discord:x"}));
}

TEST_F(FakeHandler, RefusalStartsNothing) {
  for (const char* url : {"file:///etc/passwd", "Https://a.b", "ftp://a.b", "javascript:x", ""}) {
    EXPECT_EQ(open_url(url), std::string(kLinkRefused)) << url;
  }
  // The explicit length 11 keeps the NUL inside the string.
  EXPECT_EQ(open_url(std::string("https://a\0b", 11)), std::string(kLinkRefused));
  // Give a wrongly started handler time to write.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // argc logs are written first, so counting them also catches a run that stopped before its
  // argument was moved into place.
  EXPECT_EQ(count_logs("argc."), 0u);
}

TEST_F(FakeHandler, MissingHandlerIsProgramNotFound) {
  TempDir empty;
  // A PATH holding only an empty folder leaves no xdg-open to find.
  testing::ScopedEnv p("PATH", empty.path().string());
  EXPECT_EQ(open_url("https://a.b"), std::string(kHandlerNotFound));
}

TEST_F(FakeHandler, HandlerThatCannotStartGivesTheSystemError) {
  // Executable bits but no interpreter line and no valid binary: exec fails.
  TempDir broken;
  // Starts with the ELF magic bytes but is no valid binary and has no #! line. exec fails with
  // ENOEXEC, which is errno 8 on Linux, and open_url reports it with that code.
  testing::write_file(broken.path() / "xdg-open",
                      "\x7f"
                      "ELF garbage");
  ::chmod((broken.path() / "xdg-open").c_str(), 0755);
  testing::ScopedEnv p("PATH", broken.path().string());
  EXPECT_EQ(open_url("https://a.b"), std::string("Exec format error (os error 8)"));
}

}  // namespace
}  // namespace kovatune::host
