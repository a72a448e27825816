#include "probes/live/live_state.hpp"

namespace kovatune::probes {

LiveState::LiveState() = default;
LiveState::~LiveState() = default;

Json LiveState::sample() {
  return Json{{"cpu", 0},          {"ramTotalGB", 0},   {"ramUsoGB", 0},
              {"ramLivreGB", 0},   {"ramPct", 0},       {"discoLetra", "C:"},
              {"discoPct", 0},     {"discoLivreGB", 0}, {"discoTotalGB", 0}};
}

Json live_slow() { return nullptr; }

}  // namespace kovatune::probes
