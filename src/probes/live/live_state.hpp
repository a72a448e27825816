#pragma once
#include <memory>
#include <mutex>

#include "common/json.hpp"
#include "probes/live/sampler.hpp"

namespace kovatune::probes {

// The host's one piece of managed state: the system sampler behind a lock.
// Created and given one processor-load refresh at start-up, so the first
// sample already has an interval to measure.
class LiveState {
 public:
  LiveState();
  // For tests and tools: any sampler, given the same first refresh.
  explicit LiveState(std::unique_ptr<SystemSampler> sampler);
  ~LiveState();
  LiveState(const LiveState&) = delete;
  LiveState& operator=(const LiveState&) = delete;

  // The live_stats body: one LiveStats object; never fails. The lock is held
  // for the whole sample so two callers never interleave their refreshes.
  Json sample();

 private:
  std::mutex mutex_;
  std::unique_ptr<SystemSampler> sampler_;
};

inline Json live_stats(LiveState& state) { return state.sample(); }

// Command body of live_slow: a LiveSlow object, or null. Blocks; call it
// from a worker, never from the thread that runs the window.
Json live_slow();

}  // namespace kovatune::probes
