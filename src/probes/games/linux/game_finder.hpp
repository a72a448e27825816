#pragma once
// Native games finder for Linux: reads the launchers' own records and the
// desktop entries, never starts a process and never writes.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/mounts.hpp"
#include "probes/games/game_entry.hpp"

namespace kovatune::probes {

// Where the finder looks. Every absolute path, $HOME included, is read under
// `root` ("" is the real system), so tests can point it at a fixture tree.
struct FinderEnv {
  std::filesystem::path root;
  std::string home;              // $HOME; empty: no per-user sources
  std::string xdg_data_home;     // empty: $HOME/.local/share
  std::string xdg_config_home;   // empty: $HOME/.config
  std::string xdg_data_dirs;     // colon list; empty: /usr/local/share:/usr/share
  std::string android_home;      // $ANDROID_HOME
  std::string android_sdk_root;  // $ANDROID_SDK_ROOT
  // Where network, FUSE and pseudo file systems are; none known when null.
  std::shared_ptr<const kovatune::fs::MountTable> mounts;

  static FinderEnv from_process();
};

GameList find_games(const FinderEnv& env);

// The installed-programs rule for emulator names: a trailing parenthesised
// part, then a trailing dotted version and what follows it, are removed.
std::string strip_emulator_name(std::string_view name);

}  // namespace kovatune::probes
