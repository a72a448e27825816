// sys_info's native fill-ins on Windows. The suite runs this program once
// per registry state of DisplayVersion and passes the value it registered
// ("absent" when it removed it); the inventory script's output comes from
// the fake powershell.exe beside this program.
#include <cmath>
#include <string>
#include <vector>

#include "check.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace {
using namespace kovatune;
using namespace kovatune::wine_checks;
using kovatune::Json;

// All four fake variables are set each time, with empty stderr and exit code 0. Each sys_info call
// therefore sees only the given stdout, whatever an earlier call left.
Json inventory_with_script_output(std::string_view out) {
  set_env(L"KOVATUNE_FAKE_PS", L"bytes");
  set_env(L"KOVATUNE_FAKE_PS_OUT", wide(hex(out)));
  set_env(L"KOVATUNE_FAKE_PS_ERR", L"");
  set_env(L"KOVATUNE_FAKE_PS_EXIT", L"0");
  return probes::sys_info();
}

// Rounds to whole GiB: 17179869184 bytes gives "16 GB", and 8.4 GiB gives "8 GB".
std::string expected_ram_total() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  const double gib = static_cast<double>(status.ullTotalPhys) / 1073741824.0;
  return std::to_string(static_cast<long long>(std::round(gib))) + " GB";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Checks checks("sys_info");
  // The suite passes the registered DisplayVersion as the first argument. Without one, the value
  // counts as absent.
  const std::string registered = argc > 1 ? utf8(argv[1]) : "absent";
  const bool present = registered != "absent";
  checks.note("DisplayVersion: " + registered);

  const auto fill = probes::platform::fill_sources();
  checks.expect(fill.display_version == (present ? std::optional(registered) : std::nullopt),
                "DisplayVersion read from the registry", fill.display_version.value_or("(none)"));

  // COMPUTERNAME is the host every expectation below falls back to.
  const std::string host = utf8(env(L"COMPUTERNAME").value_or(L""));
  checks.expect(!host.empty(), "Wine sets COMPUTERNAME");

  // PowerShell gives nothing: the native fill alone.
  {
    const Json got = inventory_with_script_output("");
    // With empty script output, sys_info must hold exactly these members. windows appears only
    // when DisplayVersion is registered, as "Windows " plus the value.
    Json want = {{"host", host},        {"ramTotal", expected_ram_total()},
                 {"disco", Json::array()}, {"volumes", Json::array()},
                 {"monitores", Json::array()}, {"rede", Json::array()}};
    if (present) want["windows"] = "Windows " + registered;
    checks.expect(got == want, "no script result: host, ramTotal, windows and empty lists only",
                  got.dump());
  }

  struct Case {
    const char* name;
    std::string script_output;
    Json want_windows;  // null: member absent
  };
  // With a version registered, a windows text without it gets a space and the version appended:
  // "23H2" turns "Windows 11 Pro" into "Windows 11 Pro 23H2". An empty, non-text or null value
  // becomes "Windows " plus the version. With none registered, the script's value stays.
  const std::vector<Case> table = {
      {"contained: unchanged", R"({"windows":"Windows 11 Pro 23H2"})",
       "Windows 11 Pro 23H2"},
      {"not contained: appended", R"({"windows":"Windows 11 Pro"})",
       present ? Json("Windows 11 Pro " + registered) : Json("Windows 11 Pro")},
      {"empty windows", R"({"windows":""})",
       present ? Json("Windows " + registered) : Json("")},
      {"windows not text", R"({"windows":7})", present ? Json("Windows " + registered) : Json(7)},
      {"windows null", R"({"windows":null})",
       present ? Json("Windows " + registered) : Json(nullptr)},
  };
  for (const auto& c : table) {
    const Json got = inventory_with_script_output(c.script_output);
    // value returns null when the member is absent, so a null want accepts either an absent or a
    // null windows.
    checks.expect(got.value("windows", Json()) == c.want_windows, c.name, got.dump());
  }

  {
    // A host of only spaces is replaced by COMPUTERNAME. A numeric ramTotal is kept as a number. A
    // single adapter object is wrapped in a one-element list.
    const Json got = inventory_with_script_output(
        R"({"host":"   ","ramTotal":16,"rede":{"nome":"Intel","tipo":"Cabo","vel":"1 Gbps"}})");
    checks.expect(got.value("host", Json()) == host, "blank host becomes COMPUTERNAME");
    checks.expect(got.value("ramTotal", Json()) == 16, "a numeric ramTotal is left alone");
    checks.expect(got.value("rede", Json()).is_array() && got["rede"].size() == 1,
                  "a bare adapter object becomes a one-element list");
  }

  {
    const auto saved = env(L"COMPUTERNAME");
    // Without COMPUTERNAME, host stays as a member holding null. The non-ASCII name must come back
    // as UTF-8, and the saved value is restored afterwards.
    set_env(L"COMPUTERNAME", std::nullopt);
    const Json got = inventory_with_script_output("{}");
    checks.expect(got.contains("host") && got["host"].is_null(), "no COMPUTERNAME: host is null");
    set_env(L"COMPUTERNAME", L"PC-AÇÃO");
    const Json named = inventory_with_script_output("{}");
    checks.expect(named.value("host", Json()) == "PC-AÇÃO", "non-ASCII computer name");
    set_env(L"COMPUTERNAME", saved);
  }
  return checks.finish();
}
