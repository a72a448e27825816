// kovatune-replay COMMAND OUTPUT-FILE [FILL-FILE]: answers one bridge command
// the way the Windows program does, with the script's run replaced by the
// bytes of OUTPUT-FILE (what the script printed). The inventory's fill-ins
// (computer name, physical memory, feature update) come from FILL-FILE, a
// JSON object {computerName, totalPhysicalMemory, displayVersion} standing in
// for what the Windows side reads itself. Prints the bridge's answer text.
//   exit 0 answered, 1 the command was refused, 2 bad usage or unreadable file
#include <cstdint>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "host/bridge/command_bridge.hpp"
#include "probes/games/games_list.hpp"
#include "probes/runner/script_runner.hpp"
#include "probes/scan/scan_pc.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace {

constexpr std::string_view kUsage = "usage: kovatune-replay COMMAND OUTPUT-FILE [FILL-FILE]\n";

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

kovatune::probes::InventoryFillSources fill_sources(const kovatune::Json& fill) {
  kovatune::probes::InventoryFillSources sources;
  if (!fill.is_object()) return sources;
  if (const auto it = fill.find("computerName"); it != fill.end() && it->is_string()) {
    sources.computer_name = it->get<std::string>();
  }
  if (const auto it = fill.find("totalPhysicalMemory");
      it != fill.end() && it->is_number_unsigned()) {
    sources.total_physical_memory = it->get<std::uint64_t>();
  }
  if (const auto it = fill.find("displayVersion"); it != fill.end() && it->is_string()) {
    sources.display_version = it->get<std::string>();
  }
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << kUsage;
    return 2;
  }
  const auto output = read_file(argv[2]);
  if (!output) {
    std::cerr << "kovatune-replay: cannot read " << argv[2] << '\n';
    return 2;
  }
  kovatune::Json fill = kovatune::Json::object();
  if (argc == 4) {
    const auto text = read_file(argv[3]);
    if (!text) {
      std::cerr << "kovatune-replay: cannot read " << argv[3] << '\n';
      return 2;
    }
    fill = kovatune::Json::parse(*text, nullptr, false);
    if (!fill.is_object()) {
      std::cerr << "kovatune-replay: FILL-FILE is not a JSON object\n";
      return 2;
    }
  }

  namespace probes = kovatune::probes;
  // The runner's own steps after the child ends, then each body as the
  // Windows build composes it around its script.
  const auto script = [&output] { return probes::parse_script_output(*output); };
  const auto sources = fill_sources(fill);
  kovatune::host::CommandBodies bodies{
      .sys_info = [&] { return probes::complete_inventory(script(), sources); },
      .games_list = [&] { return probes::games_list_from(script); },
      .scan_pc = [&] { return probes::scan_pc_body(script); },
      .live_slow = script,
      .live_stats = [] { return kovatune::Json(nullptr); },
      .open_url = [](std::string_view) { return std::optional<std::string>("not replayed"); },
  };

  std::promise<kovatune::host::BridgeAnswer> answer;
  auto arrived = answer.get_future();
  {
    kovatune::host::CommandBridge bridge(std::move(bodies));
    bridge.handle(argv[1], "{}",
                  [&answer](kovatune::host::BridgeAnswer a) { answer.set_value(std::move(a)); });
    arrived.wait();
  }
  const auto result = arrived.get();
  if (!result.ok) {
    std::cerr << result.json << '\n';
    return 1;
  }
  std::cout << result.json << '\n';
  return 0;
}
