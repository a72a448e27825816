#include "host/bridge/command_bridge.hpp"

#include <cstddef>

#include "host/bridge/blocking_pool.hpp"
#include "host/link_opener/link_opener.hpp"
#include "probes/games/games_list.hpp"
#include "probes/live/live_state.hpp"
#include "probes/scan/scan_pc.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace kovatune::host {
namespace {

// Enough for the three start-up calls plus live_slow calls piling up every
// five seconds while slow scripts run into the runner's time bound.
constexpr std::size_t kMaxBlockingThreads = 32;

enum class Command { kSysInfo, kGamesList, kScanPc, kLiveSlow, kLiveStats, kOpenUrl };

// Names compare byte for byte; only lengths 7 to 10 can name a command.
std::optional<Command> match_command(std::string_view name) {
  switch (name.size()) {
    case 7:
      if (name == "scan_pc") return Command::kScanPc;
      break;
    case 8:
      if (name == "sys_info") return Command::kSysInfo;
      if (name == "open_url") return Command::kOpenUrl;
      break;
    case 9:
      if (name == "live_slow") return Command::kLiveSlow;
      break;
    case 10:
      if (name == "games_list") return Command::kGamesList;
      if (name == "live_stats") return Command::kLiveStats;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> url_argument(std::string_view args_json) {
  if (args_json.empty()) return std::nullopt;
  const Json args = Json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (!args.is_object()) return std::nullopt;
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return std::nullopt;
  return url->get<std::string>();
}

BridgeAnswer failure(const std::string& text) { return {false, to_wire(Json(text))}; }

}  // namespace

CommandBodies standard_bodies(probes::LiveState& live) {
  return CommandBodies{
      .sys_info = &probes::sys_info,
      .games_list = &probes::games_list,
      .scan_pc = &probes::scan_pc,
      .live_slow = &probes::live_slow,
      .live_stats = [&live] { return probes::live_stats(live); },
      .open_url = [](std::string_view url) { return host::open_url(url); },
  };
}

struct CommandBridge::Impl {
  explicit Impl(CommandBodies b) : bodies(std::move(b)) {}

  CommandBodies bodies;
  // Last member: destroyed first, so no worker outlives the bodies.
  BlockingPool pool{kMaxBlockingThreads};

  void run_async(const std::function<Json()>& body, Json fallback, ReplyFn reply) {
    auto task = [body, fallback, reply]() {
      std::string wire;
      try {
        wire = to_wire(body());
      } catch (...) {
        // A body that ends abnormally answers its command's fixed value.
        wire = to_wire(fallback);
      }
      reply({true, std::move(wire)});
    };
    if (!pool.submit(std::move(task))) reply({true, to_wire(fallback)});
  }
};

CommandBridge::CommandBridge(probes::LiveState& live) : CommandBridge(standard_bodies(live)) {}

CommandBridge::CommandBridge(CommandBodies bodies)
    : impl_(std::make_unique<Impl>(std::move(bodies))) {}

CommandBridge::~CommandBridge() = default;

void CommandBridge::handle(std::string_view name, std::string_view args_json, ReplyFn reply) {
  const auto command = match_command(name);
  if (!command) {
    reply(failure("command " + std::string(name) + " not found"));
    return;
  }
  auto& bodies = impl_->bodies;
  switch (*command) {
    case Command::kLiveStats:
      reply({true, to_wire(bodies.live_stats())});
      return;
    case Command::kOpenUrl: {
      const auto url = url_argument(args_json);
      if (!url) {
        reply(failure("invalid args `url` for command `open_url`: expected a string"));
        return;
      }
      const auto refused = bodies.open_url(*url);
      reply(refused ? failure(*refused) : BridgeAnswer{true, to_wire(Json(nullptr))});
      return;
    }
    case Command::kSysInfo:
      impl_->run_async(bodies.sys_info, Json::object(), std::move(reply));
      return;
    case Command::kGamesList:
      impl_->run_async(bodies.games_list, Json::array(), std::move(reply));
      return;
    case Command::kScanPc:
      impl_->run_async(bodies.scan_pc, Json(nullptr), std::move(reply));
      return;
    case Command::kLiveSlow:
      impl_->run_async(bodies.live_slow, Json(nullptr), std::move(reply));
      return;
  }
}

}  // namespace kovatune::host
