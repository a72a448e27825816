// The Windows process layer under Wine: command-line quoting round trip
// through CreateProcessW, the bare-name search, the command-line limit and
// run_script against the fake powershell.exe beside this program.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "common/text.hpp"
#include "probes/runner/process.hpp"
#include "probes/runner/program_search.hpp"
#include "probes/runner/script_runner.hpp"

namespace {
using namespace kovatune;
using namespace kovatune::wine_checks;
using std::chrono::milliseconds;

// Upper bound on every child run in these checks, so a stuck child fails a check instead of
// blocking the suite.
constexpr milliseconds kBound{20000};

// The runner's fake interpreter reads what to do from the environment,
// which every child inherits.
void fake(std::wstring_view mode, std::string_view out = {}, std::string_view err = {},
          int exit_code = 0) {
  // The fake's output and error bytes travel hex-encoded. That way bytes such as invalid UTF-8
  // survive the trip through an environment string, and the fake decodes them with unhex. The exit
  // code goes as decimal text, which the fake reads with _wtoi.
  set_env(L"KOVATUNE_FAKE_PS", mode);
  set_env(L"KOVATUNE_FAKE_PS_OUT", wide(hex(out)));
  set_env(L"KOVATUNE_FAKE_PS_ERR", wide(hex(err)));
  set_env(L"KOVATUNE_FAKE_PS_EXIT", std::to_wstring(exit_code));
}

// Builds a script of just over 11 KiB. Each line carries escaped quotes, backslashes, a UNC-like
// path, percent signs and cmd metacharacters. The loop stops at the first size of 11 * 1024 or
// more.
std::string long_script() {
  std::string script = "\n$ErrorActionPreference = 'SilentlyContinue'\r\n";
  for (int i = 0; script.size() < 11 * 1024; ++i) {
    script += "$x" + std::to_string(i) +
              " = \"a \\\"quoted\\\" value\" + '\\\\server\\share\\' # %PATH% ^&|<>\n";
  }
  return script;
}

void quoting_round_trip(Checks& checks) {
  // The hard quoting cases: an empty argument, a lone quote, runs of backslashes before a quote,
  // trailing backslashes that would escape a closing quote if not doubled, CR/LF, non-ASCII text,
  // shell metacharacters, and the long script.
  const std::vector<std::string> table = {
      "plain",
      "with space",
      "tab\there",
      "",
      "\"",
      "\"quoted\"",
      "say \"hi\" now",
      "back\\\"quote",
      "back\\\\\"quote",
      "trailing\\",
      "trailing space\\",
      "trailing two\\\\",
      "C:\\Program Files\\",
      "\\\\server\\share",
      "\\",
      "line one\r\nline two\n",
      "a\"b\\c\\\\\"d",
      "ação — ü 日本 😀",
      "%PATH% ^&|<> !x! $env:PATH `n",
      " leading and trailing ",
      long_script(),
  };
  const auto echo = own_folder() / L"kovatune-echo-args.exe";
  std::string expected;
  // kovatune-echo-args prints every CommandLineToArgvW line ("S") before every C runtime line
  // ("C"). The expected text keeps that order.
  for (const auto& arg : table) expected += "S " + hex(arg) + "\n";
  for (const auto& arg : table) expected += "C " + hex(arg) + "\n";
  const auto got = probes::process::capture_stdout(echo, table, kBound);
  checks.expect(got.has_value(), "echo program runs");
  checks.expect(got.value_or("") == expected, "all arguments come back identical (argv and CRT)");

  // One by one, so a mismatch names the argument.
  for (const auto& arg : table) {
    const std::array<std::string, 1> one{arg};
    const auto single = probes::process::capture_stdout(echo, one, kBound);
    const std::string want = "S " + hex(arg) + "\nC " + hex(arg) + "\n";
    checks.expect(single.value_or("") == want, "round trip of one argument",
                  arg.size() > 60 ? arg.substr(0, 60) + "..." : arg);
  }
}

void bare_name_search(Checks& checks) {
  const auto found = probes::process::find_program("powershell");
  checks.expect(found.has_value(), "powershell is found by bare name");
  // equivalent compares the files themselves, so differences in case or spelling of the path do
  // not matter.
  if (found) {
    checks.expect(std::filesystem::equivalent(*found, own_folder() / L"powershell.exe"),
                  "the program's own folder comes first", utf8(found->wstring()));
  }
  const auto rundll = probes::process::find_program("rundll32");
  checks.expect(rundll.has_value(), "rundll32 is found in the system folder");
  checks.expect(!probes::process::find_program("kovatune-no-such-program").has_value(),
                "an unknown program is not found");

  // A program only in the current directory must not be found, not even
  // through an empty PATH entry.
  const auto cwd = std::filesystem::temp_directory_path() / L"kovatune-cwd-check";
  std::filesystem::create_directories(cwd);
  // The copy exists only in the temporary folder, which becomes the current directory. PATH then
  // gains an empty entry and ".", and both must still not lead find_program to it.
  std::filesystem::copy_file(own_folder() / L"kovatune-echo-args.exe",
                             cwd / L"kovatune-cwd-only.exe",
                             std::filesystem::copy_options::overwrite_existing);
  const auto old_dir = std::filesystem::current_path();
  const auto old_path = env(L"PATH");
  std::filesystem::current_path(cwd);
  set_env(L"PATH", old_path.value_or(L"") + L";;.");
  checks.expect(!probes::process::find_program("kovatune-cwd-only").has_value(),
                "the current directory is never searched");
  // PATH and the working directory are put back, so later checks search as before. set_env with an
  // empty optional removes PATH if it was unset.
  set_env(L"PATH", old_path);
  std::filesystem::current_path(old_dir);
}

void run_script_outputs(Checks& checks) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    int exit_code;
    Json want;
  };
  using kovatune::Json;
  // A null want means run_script must yield null. That holds for text before the object, text
  // after it, JSON only on stderr, and empty output. A non-zero exit code still yields the parsed
  // object. The invalid byte 0xFF comes back as U+FFFD (EF BF BD).
  const std::vector<Case> table = {
      {"object", "{\"a\":1}", "", 0, Json{{"a", 1}}},
      {"byte-order mark then object", "\xEF\xBB\xBF{\"a\":1}\r\n", "", 0, Json{{"a", 1}}},
      {"warning line then object", "WARNING: x\r\n{\"a\":\"b\"}\r\n", "", 0, Json{{"a", "b"}}},
      {"bracket in text before the object", "note [1] here\r\n{\"a\":1}", "", 0, nullptr},
      {"object then text", "{\"a\":1}\r\nmore text\r\n", "", 0, nullptr},
      {"object then blank lines", "{\"a\":1}\r\n\r\n\r\n", "", 0, Json{{"a", 1}}},
      {"top-level list", "[1,2]", "", 0, Json{1, 2}},
      {"invalid UTF-8 in a string", "{\"a\":\"x\xFFy\"}", "", 0, Json{{"a", "x\xEF\xBF\xBDy"}}},
      {"exit code 1 with JSON", "{\"a\":1}", "", 1, Json{{"a", 1}}},
      {"JSON on stderr only", "", "{\"a\":1}", 0, nullptr},
      {"empty output", "", "", 0, nullptr},
      {"non-ASCII text", "{\"nome\":\"Placa de vídeo — ação\"}", "", 0,
       Json{{"nome", "Placa de vídeo — ação"}}},
  };
  for (const auto& c : table) {
    fake(L"bytes", c.out, c.err, c.exit_code);
    const Json got = probes::run_script("\n# output case\n", kBound);
    checks.expect(got == c.want, c.name, got.dump());
  }

  // The interpreter gets the fixed options and the script as one argument.
  // The fake prints them back as text, which is reported without controls:
  // the script's line breaks come back as spaces.
  fake(L"argv");
  const std::string script = long_script();
  const Json args = probes::run_script(script, kBound);
  // The fake echoes its arguments as CommandLineToArgvW decodes them. The script arrives as the
  // single sixth argument.
  const Json want_args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                          "Bypass",     "-Command",        text::strip_controls(script)};
  checks.expect(args.value("args", Json()) == want_args, "interpreter arguments and 11 KB script");
}

void big_output(Checks& checks) {
  fake(L"big");
  const Json got = probes::run_script("\n# big\n", kBound);
  // 1u << 20 is 1048576 bytes, the fake's 16 pieces of 65536 'x' characters.
  const bool ok = got.is_object() && got.value("pad", std::string()).size() == (1u << 20);
  checks.expect(ok, "1 MiB on both pipes: stdout parsed, stderr drained");
}

void command_line_limit(Checks& checks) {
  // The fake creates this file at every start. If the file is absent after the run, run_script
  // refused before creating any process.
  const auto mark = std::filesystem::temp_directory_path() / L"kovatune-fake-ps-started";
  std::filesystem::remove(mark);
  set_env(L"KOVATUNE_FAKE_PS_MARK", mark.wstring());

  fake(L"argv");
  // The script alone is 32768 characters, one over the 32,767 limit, before any program path or
  // options are added.
  const std::string too_long = "\n" + std::string(32767, 'x');
  checks.expect(probes::run_script(too_long, kBound).is_null(),
                "a command line over 32,767 characters yields null");
  checks.expect(!std::filesystem::exists(mark), "... and starts nothing");

  // Just under the limit the whole script still arrives.
  const auto program = probes::process::find_program("powershell");
  // The overhead is the quoted program path plus the fixed options and the script's quotes. The
  // literal is 63 characters, so a 40-character path gives 105.
  const std::size_t overhead = program->wstring().size() + 2 +
                               std::string(
                                   " -NoProfile -NonInteractive -ExecutionPolicy Bypass "
                                   "-Command \"\"")
                                   .size();
  // The leading newline accounts for the -1, and the -10 leaves ten characters of room. With a
  // 40-character path the script is 32652 characters, and the command line comes to 32757.
  const std::string fits = "\n" + std::string(32767 - overhead - 1 - 10, 'y');
  const Json got = probes::run_script(fits, kBound);
  // If run_script yields null, the default empty array makes the check fail on the size rather
  // than throw.
  const auto& list = got.value("args", Json::array());
  checks.expect(list.size() == 6 && list.back() == text::strip_controls(fits),
                "a script just under the limit arrives whole");
  // The mark variable is cleared, so later starts of the fake stop writing the file.
  set_env(L"KOVATUNE_FAKE_PS_MARK", std::nullopt);
}

void hang_is_killed(Checks& checks) {
  const auto pid_file = std::filesystem::temp_directory_path() / L"kovatune-fake-ps-grandchild";
  std::filesystem::remove(pid_file);
  set_env(L"KOVATUNE_FAKE_PS_PID", pid_file.wstring());
  fake(L"hang");
  // The fake's hang mode starts a grandchild that shares the output pipes and then sleeps forever.
  // A 3-second bound has to end both, or the runner's reads would never finish.
  const Json got = probes::run_script("\n# hang\n", milliseconds(3000));
  checks.expect(got.is_null(), "a script that outlives the bound yields null");
  const std::string pid_text = read_file(pid_file);
  checks.expect(!pid_text.empty(), "the hanging script started a grandchild");
  if (!pid_text.empty()) {
    const auto pid = static_cast<DWORD>(std::stoul(pid_text));
    // If OpenProcess fails, no process with that id is left, which counts as gone.
    HANDLE grandchild = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    bool gone = grandchild == nullptr;
    if (grandchild != nullptr) {
      // Waits up to 10 s for the grandchild to exit. If it is still alive, it is terminated here
      // so it does not outlive the suite, and the check still fails.
      gone = WaitForSingleObject(grandchild, 10000) == WAIT_OBJECT_0;
      if (!gone) TerminateProcess(grandchild, 1);
      CloseHandle(grandchild);
    }
    checks.expect(gone, "the grandchild is killed with it");
  }
  set_env(L"KOVATUNE_FAKE_PS_PID", std::nullopt);
}

void only_standard_handles(Checks& checks) {
  // An inheritable pipe of this process, as another run's pipe would be.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!checks.expect(CreatePipe(&read_end, &write_end, &inheritable, 0) != 0,
                     "pipe for the check")) {
    return;
  }
  // The fake gets the raw numeric value of the write end. It reports inherited only if that same
  // value is a live pipe handle other than its stdout and stderr.
  set_env(L"KOVATUNE_FAKE_PS_HANDLE", std::to_wstring(reinterpret_cast<std::uintptr_t>(write_end)));
  set_env(L"KOVATUNE_FAKE_PS", L"handle");
  const Json got = probes::run_script("\n# handles\n", kBound);
  checks.expect(got == Json{{"inherited", false}},
                "only the three standard handles reach the interpreter", got.dump());

  // Control: started the plain way (every inheritable handle goes along),
  // the same probe does see the pipe, so the answer above means something.
  HANDLE out_read = nullptr;
  HANDLE out_write = nullptr;
  CreatePipe(&out_read, &out_write, &inheritable, 0);
  // The read end is made non-inheritable, so only the parent holds it.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  startup.hStdError = out_write;
  PROCESS_INFORMATION info{};
  const std::wstring program = (own_folder() / L"powershell.exe").wstring();
  std::wstring line = L"\"" + program + L"\"";
  std::string control;
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, nullptr, &startup, &info)) {
    // The parent's copy of the write end is closed right after the start. Once the child exits, no
    // writer remains, and ReadFile ends the loop instead of blocking.
    CloseHandle(out_write);
    out_write = nullptr;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(out_read, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      control.append(buffer, read);
    }
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  checks.expect(control == R"({"inherited":true})", "control: a plain start does pass the pipe on",
                control);
  // out_write is still open here only if CreateProcessW failed.
  if (out_write != nullptr) CloseHandle(out_write);
  CloseHandle(out_read);
  CloseHandle(read_end);
  CloseHandle(write_end);
}

void missing_interpreter(Checks& checks) {
  const std::array<std::string, 1> args{"x"};
  const auto missing = own_folder() / L"kovatune-missing.exe";
  checks.expect(!probes::process::capture_stdout(missing, args, kBound).has_value(),
                "a program that does not exist cannot be started");
  const auto refused = probes::process::start_detached(missing, args);
  // start_detached reports failure as text. For a missing file it must end with " (os error 2)", 2
  // being ERROR_FILE_NOT_FOUND.
  checks.expect(refused.has_value() && refused->find(" (os error 2)") != std::string::npos,
                "start failure reads: system message (os error N)", refused.value_or(""));
}

}  // namespace

// All checks share this process's environment. Each sets the fake's mode before running it, and
// the mark and pid variables are cleared once their checks end.
int wmain() {
  Checks checks("process");
  quoting_round_trip(checks);
  bare_name_search(checks);
  run_script_outputs(checks);
  big_output(checks);
  command_line_limit(checks);
  hang_is_killed(checks);
  only_standard_handles(checks);
  missing_interpreter(checks);
  return checks.finish();
}
