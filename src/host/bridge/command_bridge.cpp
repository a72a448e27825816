#include "host/bridge/command_bridge.hpp"

#include "common/json.hpp"
#include "probes/live/live_state.hpp"

namespace kovatune::host {

struct CommandBridge::Impl {
  probes::LiveState& live;
};

CommandBridge::CommandBridge(probes::LiveState& live) : impl_(std::make_unique<Impl>(Impl{live})) {}
CommandBridge::~CommandBridge() = default;

void CommandBridge::handle(std::string_view name, std::string_view, ReplyFn reply) {
  if (name == "live_stats") {
    reply({true, to_wire(probes::live_stats(impl_->live))});
    return;
  }
  reply({false, to_wire(Json("command " + std::string(name) + " not found"))});
}

}  // namespace kovatune::host
