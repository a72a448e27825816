#pragma once
#include "common/json.hpp"

namespace kovatune::probes {
// Command body of games_list: always a list of GameEntry objects.
Json games_list();
}  // namespace kovatune::probes
