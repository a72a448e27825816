#pragma once
// The records the games finder produces, the one cleaning and de-duplication
// step every found name passes, and the name patterns the sources share.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/json.hpp"

namespace kovatune::probes {

struct GameEntry {
  std::string nome;
  std::string plataforma;
  bool operator==(const GameEntry&) const = default;
};

// A game title is never longer than a few hundred characters; a longer
// "name" is cut here, so a hostile record costs no memory downstream.
inline constexpr std::size_t kMaxNameLength = 256;  // code points
// What the names of one platform may take in all: far beyond any real
// library (100,000 games of 160 bytes), and bounded however many records a
// launcher file holds.
inline constexpr std::size_t kMaxPlatformBytes = 16u << 20;

// Deletes the trade, registered and copyright signs and the control and bidi
// characters, collapses every run of white space to one space, trims, and
// cuts the result to kMaxNameLength code points. Invalid UTF-8 becomes
// U+FFFD first, so the result can always be written as JSON.
std::string clean_game_name(std::string_view name);

// Lower case with everything but a-z and 0-9 removed: two spellings of one
// title ("Counter-Strike 2", "Counter Strike 2") share a key.
std::string game_key(std::string_view cleaned_name);

// The list one search builds: each key is taken by the first name that has it.
class GameList {
 public:
  // Returns true when the name was appended.
  bool add(std::string_view name, std::string_view platform);
  // Adds another list's entries after these, under the same rules.
  void append(const GameList& other);
  const std::vector<GameEntry>& entries() const { return entries_; }
  Json to_json() const;

 private:
  std::vector<GameEntry> entries_;
  std::unordered_set<std::string> keys_;
  std::unordered_map<std::string, std::size_t> platform_bytes_;
};

// A name pattern in the subset the shared patterns use: alternatives split by
// '|', '^' and '$' anchors, '\' escapes and '?' after a single character.
// Matching ignores ASCII letter case and finds the pattern anywhere unless
// anchored. Plain literals keep this far cheaper than a regex engine.
class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);
  bool matches(std::string_view text) const;

 private:
  struct Alternative {
    std::string literal;
    bool at_start = false;
    bool at_end = false;
  };
  std::vector<Alternative> alternatives_;
};

namespace patterns {
// Launchers, clients, runtimes, tools and other things that are not games.
inline constexpr std::string_view kSkip =
    "Launcher|Client|Redistributable|Runtime|Anti-?Cheat|Vanguard|Uninstall|Updater|Update|"
    "Overlay|Social Club|Helper|Driver|SDK|Service|Battle\\.net|^Steam$|Epic Games|EA app|"
    "Ubisoft Connect|GOG GALAXY|^Origin|Xbox|DirectX|Visual C\\+\\+|\\.NET|Agent|"
    "Wallpaper Engine|SteamVR|Soundtrack|Dedicated Server|Benchmark|Editor|Toolkit|PunkBuster|"
    "BattlEye|EasyAntiCheat";
// Android emulators.
inline constexpr std::string_view kEmu =
    "BlueStacks|MSI App Player|LDPlayer|MuMu|NoxPlayer|Nox Player|^Nox$|MEmu|GameLoop|Gameloop|"
    "Tencent Gaming Buddy|Google Play Games|SmartGaGa|Android Emulator";
// Steam's own tools that live in app manifests beside the games.
inline constexpr std::string_view kSteamTools = "Steamworks|Proton|Steam Linux";

const NamePattern& skip();
const NamePattern& emu();
const NamePattern& steam_tools();
}  // namespace patterns

}  // namespace kovatune::probes
