#pragma once
#include "common/json.hpp"

namespace kovatune::probes {

// The host's one piece of managed state: the system sampler behind a lock.
// Created and given one processor-load refresh at start-up.
class LiveState {
 public:
  LiveState();
  ~LiveState();
  LiveState(const LiveState&) = delete;
  LiveState& operator=(const LiveState&) = delete;

  // The live_stats body: one LiveStats object; never fails.
  Json sample();
};

inline Json live_stats(LiveState& state) { return state.sample(); }

// Command body of live_slow: a LiveSlow object, or null.
Json live_slow();

}  // namespace kovatune::probes
