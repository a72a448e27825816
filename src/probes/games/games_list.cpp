#include "probes/games/games_list.hpp"

namespace kovatune::probes {
Json games_list() { return Json::array(); }
}  // namespace kovatune::probes
