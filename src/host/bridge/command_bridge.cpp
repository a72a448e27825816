#include "host/bridge/command_bridge.hpp"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "host/bridge/blocking_pool.hpp"
#include "host/link_opener/link_opener.hpp"
#include "probes/games/games_list.hpp"
#include "probes/live/live_state.hpp"
#include "probes/scan/scan_pc.hpp"
#include "probes/sys_info/sys_info.hpp"

namespace kovatune::host {
namespace {

// Enough for the three start-up calls plus live_slow calls piling up every
// five seconds while slow scripts run into the runner's time bound, and for
// bodies that never end at all: each one keeps its thread.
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

namespace {

// Whether answers may still go out. Shared with every request, since a body
// left running past its bound outlives the bridge.
struct Gate {
  std::mutex mutex;
  bool open = true;
};

// One asynchronous request: answered once, by its body or by the deadline,
// whichever comes first, and never after the bridge is gone.
class Pending {
 public:
  Pending(std::shared_ptr<Gate> gate, ReplyFn reply)
      : gate_(std::move(gate)), reply_(std::move(reply)) {}

  void answer(std::string wire) {
    std::lock_guard lock(gate_->mutex);
    if (!gate_->open || answered_) return;
    answered_ = true;
    reply_({true, std::move(wire)});
  }

 private:
  std::shared_ptr<Gate> gate_;
  ReplyFn reply_;
  bool answered_ = false;  // guarded by the gate's mutex
};

// Answers the fallback of every request whose body is still running when its
// time is up. One thread for the whole bridge, started with it so that a
// request costs no thread start of its own.
class Deadlines {
 public:
  using Clock = BlockingPool::Clock;

  Deadlines() {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // Tried again with the first request.
    }
  }

  ~Deadlines() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // False when no thread could be started to keep the time.
  bool watch(Clock::time_point due, std::shared_ptr<Pending> pending, std::string fallback) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    const auto at = due_.emplace(due, Entry{std::move(pending), std::move(fallback)});
    // The keeper sleeps until the earliest time; only a new earliest one
    // changes that.
    if (at == due_.begin()) wake_.notify_all();
    return true;
  }

 private:
  struct Entry {
    std::weak_ptr<Pending> pending;  // gone once the body has answered
    std::string fallback;
  };

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (due_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const auto first = due_.begin();
      if (Clock::now() < first->first) {
        wake_.wait_until(lock, first->first);
        continue;
      }
      Entry entry = std::move(first->second);
      due_.erase(first);
      lock.unlock();
      if (auto pending = entry.pending.lock()) pending->answer(std::move(entry.fallback));
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, Entry> due_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

struct CommandBridge::Impl {
  Impl(CommandBodies b, std::chrono::milliseconds bound)
      : bodies(std::move(b)), body_bound(bound) {}

  // Answers are cut off last: bodies that end while the pool waits for them
  // still answer, and nothing answers once the bridge is gone.
  ~Impl() {
    pool.reset();
    std::lock_guard lock(gate->mutex);
    gate->open = false;
  }

  CommandBodies bodies;
  const std::chrono::milliseconds body_bound;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  Deadlines deadlines;
  std::unique_ptr<BlockingPool> pool = std::make_unique<BlockingPool>(kMaxBlockingThreads);

  void run_async(const std::function<Json()>& body, const Json& fallback, ReplyFn reply) {
    const auto due = BlockingPool::Clock::now() + body_bound;
    auto pending = std::make_shared<Pending>(gate, std::move(reply));
    // The task holds the request; the deadline only looks at it while the
    // body runs, so a body that answered releases it at once.
    auto task = [body, fallback, pending]() {
      std::string wire;
      try {
        wire = to_wire(body());
      } catch (...) {
        // A body that ends abnormally answers its command's fixed value.
        wire = to_wire(fallback);
      }
      pending->answer(std::move(wire));
    };
    if (!deadlines.watch(due, pending, to_wire(fallback)) || !pool->submit(std::move(task), due)) {
      pending->answer(to_wire(fallback));
    }
  }
};

CommandBridge::CommandBridge(probes::LiveState& live) : CommandBridge(standard_bodies(live)) {}

CommandBridge::CommandBridge(CommandBodies bodies, std::chrono::milliseconds body_bound)
    : impl_(std::make_unique<Impl>(std::move(bodies), body_bound)) {}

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
