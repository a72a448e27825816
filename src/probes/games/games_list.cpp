#include "probes/games/games_list.hpp"

#include "common/report_text.hpp"

namespace kovatune::probes {

Json games_list_from(const std::function<Json()>& search) {
  try {
    Json result = search();
    text::strip_controls_in(result);
    if (result.is_array()) return result;
    if (result.is_object()) return Json::array({std::move(result)});
  } catch (...) {
    // The page gets the empty list; a failed search is never an error.
  }
  return Json::array();
}

Json games_list() { return games_list_from(search_games); }

}  // namespace kovatune::probes
