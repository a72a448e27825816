#include "probes/games/game_entry.hpp"

#include <gtest/gtest.h>

#include "probes/scripts/scripts.hpp"

namespace kovatune::probes {
namespace {

TEST(GameList, CleansNamesAndKeepsTheFirstOfEachKey) {
  struct Case {
    const char* name;
    bool added;
  };
  const Case cases[] = {
      {"Counter-Strike 2", true},
      {"Counter Strike 2", false},  // same key counterstrike2, first form stays
      {"Rainbow Six\u00AE Siege\u2122", true},
      {"Siege \t  2", true},
      {"\u539F\u795E", false},  // no a-z/0-9 left for a key
      {"X", false},
      {"", false},
      {" \u00A0\t ", false},
      {"\u00A9\u00A9 a", false},  // one letter once the signs are gone
      {"COUNTER strike 2!", false},
  };
  GameList list;
  for (const auto& c : cases) EXPECT_EQ(list.add(c.name, "Steam"), c.added) << c.name;
  const std::vector<GameEntry> expected = {
      {"Counter-Strike 2", "Steam"}, {"Rainbow Six Siege", "Steam"}, {"Siege 2", "Steam"}};
  EXPECT_EQ(list.entries(), expected);
  EXPECT_EQ(list.to_json().dump(), R"([{"nome":"Counter-Strike 2","plataforma":"Steam"},)"
                                   R"({"nome":"Rainbow Six Siege","plataforma":"Steam"},)"
                                   R"({"nome":"Siege 2","plataforma":"Steam"}])");
}

// A name is cut to kMaxNameLength code points (never on the joining space),
// controls and bidi overrides go before the key is taken, so a name with an
// override is the same game as the plain one.
TEST(GameList, NamesAreCappedAndFreeOfControls) {
  std::string huge;
  for (int i = 0; i < 200000; ++i) huge += "\xC3\xA9 ";  // "é " many times over
  const std::string cleaned = clean_game_name(huge);
  EXPECT_EQ(cleaned.size(), 128u * 2 + 127u);  // 128 letters, 127 spaces: 255 code points
  EXPECT_NE(cleaned.back(), ' ');
  EXPECT_EQ(clean_game_name(std::string(1u << 20, 'a')).size(), kMaxNameLength);

  GameList list;
  EXPECT_TRUE(list.add("\xE2\x80\xAEJogo\x1b Bom\x7f", "PC"));
  EXPECT_FALSE(list.add("Jogo Bom", "PC"));
  EXPECT_EQ(list.entries().front().nome, "Jogo Bom");
}

TEST(GameList, InvalidUtf8InANameStillWritesAsJson) {
  GameList list;
  ASSERT_TRUE(list.add("Half\xFFLife", "PC"));
  EXPECT_EQ(list.entries()[0].nome, "Half\xEF\xBF\xBDLife");
  EXPECT_NO_THROW((void)list.to_json().dump());
}

TEST(NamePattern, SharedPatternsMatchLikeTheScript) {
  struct Case {
    const char* text;
    bool skip;
    bool emu;
  };
  const Case cases[] = {
      {"Steam", true, false},
      {"steam", true, false},
      {"Steam Deck Game", false, false},  // ^Steam$ is anchored
      {"Origin Access", true, false},
      {"The Origin", false, false},  // ^Origin only at the start
      {"Anti-Cheat Toolkit", true, false},
      {"AntiCheat", true, false},
      {"Microsoft Visual C++ 2019", true, false},
      {"Microsoft .NET Runtime", true, false},
      {"Battle.net", true, false},
      {"Battlefield 1", false, false},
      {"Nox", false, true},
      {"Noxious", false, false},
      {"LDPlayer 9.0.61", false, true},
      {"Half-Life 2", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(patterns::skip().matches(c.text), c.skip) << c.text;
    EXPECT_EQ(patterns::emu().matches(c.text), c.emu) << c.text;
  }
}

// The Windows script and the native finder must filter names alike.
TEST(NamePattern, ScriptCarriesTheSamePatterns) {
  const std::string_view script = embedded::games_script;
  auto assigned = [&](std::string_view variable) {
    const std::string head = "\n$" + std::string(variable) + " = '";
    const auto begin = script.find(head);
    if (begin == std::string_view::npos) return std::string_view();
    const auto value = begin + head.size();
    return script.substr(value, script.find('\'', value) - value);
  };
  EXPECT_EQ(assigned("skip"), patterns::kSkip);
  EXPECT_EQ(assigned("emu"), patterns::kEmu);
  EXPECT_NE(script.find("'Steamworks|Proton|Steam Linux'"), std::string_view::npos);
}

}  // namespace
}  // namespace kovatune::probes
