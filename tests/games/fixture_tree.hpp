#pragma once
// A throw-away directory tree standing in for a machine: a root prefix with a
// home folder and system folders below it, removed again at the end.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "probes/games/linux/game_finder.hpp"

namespace kovatune::testing {

class FixtureTree {
 public:
  FixtureTree() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("kovatune-games-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
  }
  ~FixtureTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // `absolute` is the path as the finder sees it, e.g. "/home/u/.config/x".
  std::filesystem::path path(std::string_view absolute) const {
    return root_ / std::filesystem::path(absolute).relative_path();
  }

  void write(std::string_view absolute, std::string_view text) const {
    const auto p = path(absolute);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  void mkdir(std::string_view absolute) const {
    std::filesystem::create_directories(path(absolute));
  }

  // A symbolic link at `absolute` holding the relative `target`.
  void symlink(std::string_view target, std::string_view absolute) const {
    const auto p = path(absolute);
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::create_directory_symlink(target, p);
  }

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
    e.root = root_;
    e.home = "/home/u";
    return e;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace kovatune::testing
