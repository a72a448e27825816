/*
 * games_list_from turns a search callback's result into a JSON array. An array passes as is,
 * without de-duplication, and a single object becomes a one-element array. Null, a number, a
 * string that only looks like "[]", or an exception all give an empty array.
 */
#include "probes/games/games_list.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kovatune::probes {
namespace {

TEST(GamesListBody, AlwaysAnswersAList) {
  const Json entry = {{"nome", "Celeste"}, {"plataforma", "PC"}};
  struct Case {
    Json search_result;
    Json answer;
  };
  const Case cases[] = {
      {Json::array({entry, entry}), Json::array({entry, entry})},  // not de-duplicated
      {Json::array({1, "x", nullptr}), Json::array({1, "x", nullptr})},
      {entry, Json::array({entry})},
      {nullptr, Json::array()},
      {"[]", Json::array()},
      {42, Json::array()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(games_list_from([&] { return c.search_result; }), c.answer) << c.search_result;
  }
}

TEST(GamesListBody, AThrowingSearchAnswersTheEmptyList) {
  EXPECT_EQ(games_list_from([]() -> Json { throw std::runtime_error("boom"); }), Json::array());
}

// Runs the real search on this machine, so only the shape of the answer is checked.
TEST(GamesListBody, ThisMachineAnswersAList) { EXPECT_TRUE(games_list().is_array()); }

}  // namespace
}  // namespace kovatune::probes
