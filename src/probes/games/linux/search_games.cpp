/*
 * Gives the Linux games search result as JSON by running the native finder on the current
 * process's environment.
 */
#include "probes/games/games_list.hpp"
#include "probes/games/linux/game_finder.hpp"

namespace kovatune::probes {

Json search_games() { return find_games(FinderEnv::from_process()).to_json(); }

}  // namespace kovatune::probes
