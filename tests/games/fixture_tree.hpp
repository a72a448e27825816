/*
 * Extends the shared FixtureTree with launcher-shaped files for the game finder tests. It writes
 * Steam app manifests, builds SQLite databases from SQL text, and gives a FinderEnv whose root is
 * the tree and whose home is "/home/u" inside it.
 */
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "../support/fixture_tree.hpp"
#include "probes/games/linux/game_finder.hpp"

namespace kovatune::testing {

// The shared tree plus launcher-shaped files: Steam manifests, databases.
class GamesTree : public FixtureTree {
 public:
  // Writes steamapps/appmanifest_<id>.acf under the given library, with the appid and name fields
  // that the finder reads.
  void steam_manifest(std::string_view library, int app_id, std::string_view name) const {
    write(std::string(library) + "/steamapps/appmanifest_" + std::to_string(app_id) + ".acf",
          "\"AppState\"\n{\n\t\"appid\"\t\t\"" + std::to_string(app_id) + "\"\n\t\"name\"\t\t\"" +
              std::string(name) + "\"\n\t\"StateFlags\"\t\t\"4\"\n}\n");
  }

  // Runs SQL on a database file made for the test.
  void sqlite(std::string_view absolute, const char* sql) const {
    const auto p = path(absolute);
    std::filesystem::create_directories(p.parent_path());
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(p.c_str(), &raw);
    // The handle is wrapped right after open, even when open failed, so it is closed on every
    // path, including the throw below.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (rc != SQLITE_OK ||
        sqlite3_exec(db.get(), "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error("fixture database");
    }
  }

  probes::FinderEnv env() const {
    probes::FinderEnv e;
    e.root = root();
    e.home = "/home/u";
    return e;
  }
};

}  // namespace kovatune::testing
