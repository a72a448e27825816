/*
 * Runs find_games over a fixture home with files for Steam, Heroic's Epic and GOG stores, Lutris,
 * Minecraft, Roblox, emulators and desktop entries, plus entries each source must drop. The tests
 * check the order and source label of the found games, that an empty or missing home finds
 * nothing, and that a broken file ends only its own source. They also check that the Lutris
 * database is read without being changed, even from a path full of URI characters, and how
 * strip_emulator_name trims names.
 */
#include "probes/games/linux/game_finder.hpp"

#include <gtest/gtest.h>

#include <set>

#include "fixture_tree.hpp"

namespace kovatune::probes {
namespace {

using testing::GamesTree;

// Only rows with installed 1 and a non-NULL name are expected back; the tests insert rows of both
// kinds.
constexpr const char* kLutrisSchema =
    "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installed INTEGER);";

// A home with something for every source, plus the things each must leave out.
void build_home(const GamesTree& t) {
  const std::string steam = "/home/u/.local/share/Steam";
  t.symlink("../.local/share/Steam", "/home/u/.steam/steam");  // same library, visited once
  // Lists the home library and /mnt/games/SteamLibrary. /mnt/unlisted is not listed, so Portal 2
  // from that library is not in the expected list.
  t.write(steam + "/steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
          "\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/SteamLibrary\"\n\t}\n}\n");
  t.steam_manifest(steam, 730, "Counter-Strike 2");
  // The Steamworks and Proton manifests are tools, and neither appears in the expected list.
  t.steam_manifest(steam, 228980, "Steamworks Common Redistributables");
  t.steam_manifest(steam, 1493710, "Proton Experimental");
  t.steam_manifest("/mnt/games/SteamLibrary", 1091500, "Cyberpunk 2077");
  t.steam_manifest("/mnt/unlisted/SteamLibrary", 620, "Portal 2");

  // Sugar's title gives Fortnite under Epic. "Counter Strike 2" has the same key as Steam's
  // "Counter-Strike 2", so the Steam entry stays. Addon is dropped because is_dlc is true.
  t.write("/home/u/.config/heroic/legendaryConfig/legendary/installed.json",
          R"({"Sugar": {"app_name": "Sugar", "title": "Fortnite", "is_dlc": false},
              "Dup": {"title": "Counter Strike 2"},
              "Addon": {"title": "Some Expansion", "is_dlc": true}})");
  // The title for 1207664643 comes from gog_library.json. 1207658924 has no library entry, so its
  // name, "Unreal Tournament", is the last component of install_path.
  t.write("/home/u/.config/heroic/gog_store/installed.json",
          R"({"installed": [
              {"appName": "1207658924", "install_path": "/home/u/Games/Heroic/Unreal Tournament"},
              {"appName": "1207664643", "install_path": "/home/u/Games/Heroic/TW3"}]})");
  t.write("/home/u/.config/heroic/store_cache/gog_library.json",
          R"({"games": [{"app_name": "1207664643", "title": "The Witcher 3: Wild Hunt"}]})");

  // Celeste is kept. 'Gone Game' has installed 0 and the third row has a NULL name, so both are
  // dropped.
  t.sqlite(
      "/home/u/.local/share/lutris/pga.db",
      (std::string(kLutrisSchema) +
       "INSERT INTO games (name, installed) VALUES ('Celeste', 1), ('Gone Game', 0), (NULL, 1);")
          .c_str());

  // Each of these three paths is the only input that gives Minecraft Java, Roblox and Android
  // Emulator in the expected list.
  t.mkdir("/home/u/.minecraft/versions/1.21");
  t.mkdir("/var/lib/flatpak/app/org.vinegarhq.Sober/current");
  t.write("/home/u/Android/Sdk/emulator/emulator", "");

  const std::string apps = "/home/u/.local/share/applications/";
  // Game category, so it is kept. Below, Hidden=true drops Secret Game, and the Lutris launcher
  // and GIMP are left out. BlueStacks X comes from the wine Programs folder without Categories and
  // is labelled Emulador.
  t.write(apps + "supertux2.desktop",
          "[Desktop Entry]\nType=Application\nName=SuperTux 2\nCategories=Game;ArcadeGame;\n");
  t.write(apps + "secret.desktop",
          "[Desktop Entry]\nType=Application\nName=Secret Game\nCategories=Game;\nHidden=true\n");
  t.write(apps + "frozen.desktop",  // the user's hidden copy hides the system entry
          "[Desktop Entry]\nType=Application\nName=Frozen Bubble\nNoDisplay=true\n");
  t.write(apps + "wine/Programs/BlueStacks X.desktop",
          "[Desktop Entry]\nType=Application\nName=BlueStacks X\nExec=wine HD-Player.exe\n");
  t.write("/usr/share/applications/frozen.desktop",
          "[Desktop Entry]\nType=Application\nName=Frozen Bubble\nCategories=Game;\n");
  t.write("/usr/share/applications/net.lutris.Lutris.desktop",
          "[Desktop Entry]\nType=Application\nName=Lutris\nCategories=Game;\n");
  t.write("/usr/share/applications/gimp.desktop",
          "[Desktop Entry]\nType=Application\nName=GIMP\nCategories=Graphics;\n");
  // The localized Name[pt_BR] and the Name in the [Desktop Action] section are both ignored, so
  // the entry is named KTuberling.
  t.write("/usr/share/applications/ktuberling.desktop",
          "[Desktop Entry]\n# comment\nName[pt_BR]=Batata\nName=KTuberling\nType=Application\n"
          "Categories=Qt;KDE;Game;KidsGame;\n[Desktop Action New]\nName=New Game Window\n");
}

TEST(StripEmulatorName, DropsParenthesesAndDottedVersions) {
  const std::pair<const char*, const char*> cases[] = {
      {"LDPlayer 9.0.61", "LDPlayer"},
      {"BlueStacks 5", "BlueStacks 5"},
      {"MSI App Player (64-bit)", "MSI App Player"},
      {"MuMu Player 12 (x64) ", "MuMu Player 12"},
      {"NoxPlayer 7.0.5.8 beta", "NoxPlayer"},
      {"Google Play Games", "Google Play Games"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_emulator_name(in), out) << in;
}

TEST(GameFinder, FixtureHomeAnswersEachGameOnceUnderItsFirstSource) {
  GamesTree t;
  build_home(t);
  // The order follows the sources: Steam, Epic, GOG, Lutris, Minecraft, Roblox, emulators, then
  // desktop entries, with entries kept in each source's own order.
  const std::vector<GameEntry> expected = {
      {"Counter-Strike 2", "Steam"},
      {"Cyberpunk 2077", "Steam"},
      {"Fortnite", "Epic"},
      {"Unreal Tournament", "GOG"},
      {"The Witcher 3: Wild Hunt", "GOG"},
      {"Celeste", "PC"},
      {"Minecraft Java", "Minecraft"},
      {"Roblox", "Roblox"},
      {"Android Emulator", "Emulador"},
      {"BlueStacks X", "Emulador"},
      {"SuperTux 2", "PC"},
      {"KTuberling", "PC"},
  };
  EXPECT_EQ(find_games(t.env()).entries(), expected);
}

TEST(GameFinder, EmptyHomeAndMissingHomeFindNothing) {
  GamesTree t;
  EXPECT_TRUE(find_games(t.env()).entries().empty());
  auto env = t.env();
  env.home.clear();
  EXPECT_TRUE(find_games(env).entries().empty());
}

TEST(GameFinder, AMalformedFileEndsOnlyItsOwnSource) {
  GamesTree t;
  build_home(t);
  // With Heroic's Epic file truncated, Fortnite is gone, but the standalone legendary file still
  // gives Rocket League. The broken GOG file drops both GOG games, and the fake pga.db drops
  // Celeste. The broken manifest leaves the other Steam games.
  t.write("/home/u/.config/heroic/legendaryConfig/legendary/installed.json", "{\"Sugar\": {");
  t.write("/home/u/.config/legendary/installed.json", R"({"A": {"title": "Rocket League"}})");
  t.write("/home/u/.config/heroic/gog_store/installed.json", "[1, 2");
  t.write("/home/u/.local/share/lutris/pga.db", "not a database at all");
  t.write("/home/u/.local/share/Steam/steamapps/appmanifest_1.acf", "\"AppState\" { \"name\" ");

  // Names go into a set because these checks are about which games survive, not their order.
  const GameList found = find_games(t.env());
  std::set<std::string> names;
  for (const auto& e : found.entries()) names.insert(e.nome);
  EXPECT_EQ(names, (std::set<std::string>{"Counter-Strike 2", "Cyberpunk 2077", "Rocket League",
                                          "Minecraft Java", "Roblox", "Android Emulator",
                                          "BlueStacks X", "SuperTux 2", "KTuberling"}));
}

TEST(GameFinder, LutrisDatabaseIsReadWithoutWritingAndWhateverItsPath) {
  GamesTree t;
  // Characters that mean something inside an SQLite URI must stay path text.
  const std::string data = "/home/u/data?mode=rwc&vfs=x#frag %41";
  t.sqlite(data + "/lutris/pga.db", (std::string(kLutrisSchema) +
                                     "INSERT INTO games (name, installed) VALUES ('Celeste', 1);")
                                        .c_str());
  auto env = t.env();
  // Moves the Lutris lookup from the home's data directory to this path.
  env.xdg_data_home = data;
  // The entry count catches any side file created next to the database, and the write time catches
  // any write to the file itself.
  const auto before = std::distance(std::filesystem::directory_iterator(t.path(data + "/lutris")),
                                    std::filesystem::directory_iterator());
  const auto file_time = std::filesystem::last_write_time(t.path(data + "/lutris/pga.db"));

  const std::vector<GameEntry> expected = {{"Celeste", "PC"}};
  EXPECT_EQ(find_games(env).entries(), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path(data + "/lutris")),
                          std::filesystem::directory_iterator()),
            before);
  EXPECT_EQ(std::filesystem::last_write_time(t.path(data + "/lutris/pga.db")), file_time);
}

}  // namespace
}  // namespace kovatune::probes
