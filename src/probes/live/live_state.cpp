#include "probes/live/live_state.hpp"

#include <utility>

#include "probes/live/live_stats.hpp"

namespace kovatune::probes {

LiveState::LiveState() : LiveState(make_system_sampler()) {}

LiveState::LiveState(std::unique_ptr<SystemSampler> sampler) : sampler_(std::move(sampler)) {
  try {
    if (sampler_) sampler_->refresh_cpu();
  } catch (...) {
    // The first real sample sets the starting point instead.
  }
}

LiveState::~LiveState() = default;

Json LiveState::sample() {
  // The guard releases the lock however the sample ends, and the sampler
  // carries on from whatever state a failed sample left it in.
  const std::lock_guard lock(mutex_);
  std::string drive;
  try {
    drive = system_drive(system_drive_variable());
    if (sampler_) return sample_live_stats(*sampler_, drive);
  } catch (...) {
    // This command never answers an error: fall through to the neutral record.
  }
  LiveFigures none;
  none.drive = std::move(drive);
  return live_stats_record(none);
}

}  // namespace kovatune::probes
