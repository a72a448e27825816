#pragma once
#include <functional>

#include "common/json.hpp"

namespace kovatune::probes {
// Command body of games_list: always a list of GameEntry objects.
Json games_list();

// The body's rules around one search: a list is answered unchanged, a single
// object as a list of it, anything else - and a search that throws - as [].
Json games_list_from(const std::function<Json()>& search);

// This platform's search: the games script on Windows, the native finder on
// Linux.
Json search_games();
}  // namespace kovatune::probes
