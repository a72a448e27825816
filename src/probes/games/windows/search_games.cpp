/*
 * Gives the Windows games search result as the JSON output of the embedded games script.
 */
#include "probes/games/games_list.hpp"
#include "probes/runner/script_runner.hpp"
#include "probes/scripts/scripts.hpp"

namespace kovatune::probes {

Json search_games() { return run_script(embedded::games_script); }

}  // namespace kovatune::probes
