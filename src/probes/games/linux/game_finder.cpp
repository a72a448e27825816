#include "probes/games/linux/game_finder.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/fs.hpp"
#include "common/json_records.hpp"
#include "common/mounts.hpp"
#include "common/watched_steps.hpp"

namespace kovatune::probes {
namespace {

namespace sfs = std::filesystem;

constexpr std::size_t kSmallFile = 1u << 20;     // manifests, desktop entries
constexpr std::size_t kListFile = 64u << 20;     // launcher JSON lists
constexpr std::size_t kMaxSteamLibraries = 256;  // "path" values of libraryfolders.vdf
// The text one source keeps in all: its lists at their largest, and never
// the sum of thousands of files that each claim to be huge.
constexpr std::size_t kSourceText = 160u << 20;
constexpr std::size_t kDesktopText = 64u << 20;  // every applications folder together
// A source that looks at no file for `stall` waits on a file system that will
// not answer (a link into a share whose server is gone): its games are given
// up and the next sources run. Real sources look at a file every few
// milliseconds, however slow the disk.
constexpr WatchBounds kSearchBounds{.stall = std::chrono::seconds(2),
                                    .total = std::chrono::seconds(60)};

bool is_regex_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_ascii(std::string_view s) {
  while (!s.empty() && is_regex_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_regex_space(s.back())) s.remove_suffix(1);
  return s;
}

// Hands each capture of "key"\s*"([^"]+)" to `use`, in text order (letter
// case respected), until `use` answers false.
template <class F>
void each_vdf_value(std::string_view text, std::string_view key, F&& use) {
  const std::string needle = "\"" + std::string(key) + "\"";
  std::size_t pos = 0;
  while ((pos = text.find(needle, pos)) != std::string_view::npos) {
    std::size_t j = pos + needle.size();
    while (j < text.size() && is_regex_space(text[j])) ++j;
    if (j < text.size() && text[j] == '"') {
      const std::size_t end = text.find('"', j + 1);
      if (end != std::string_view::npos && end > j + 1) {
        if (!use(text.substr(j + 1, end - j - 1))) return;
        pos = end + 1;
        continue;
      }
    }
    ++pos;
  }
}

std::string undouble_backslashes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') ++i;
  }
  return out;
}

// Sorted file names, so the order a source meets its names does not depend
// on the file system's directory order.
std::vector<std::string> sorted_file_names(const sfs::path& dir, Heartbeat& heart) {
  std::vector<std::string> names;
  std::error_code ec;
  for (sfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
    heart.beat();
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct DesktopEntry {
  std::string id;
  std::string name;
  bool game = false;
  bool visible = false;
};

class Finder {
 public:
  // `heart` hears of every file looked at, so a source that waits on a file
  // system that never answers can be told from one that is merely slow.
  Finder(const FinderEnv& env, Heartbeat& heart) : env_(env), heart_(heart), guard_(env.mounts) {}

  static constexpr std::size_t kSources = 8;

  // The games of source i (in the order their lists are merged).
  GameList run_source(std::size_t i) {
    static constexpr std::array<void (Finder::*)(), kSources> kRun = {
        &Finder::steam,     &Finder::heroic_epic, &Finder::heroic_gog, &Finder::lutris,
        &Finder::minecraft, &Finder::roblox,      &Finder::android,    &Finder::desktop_games};
    list_ = GameList();
    source([&] { (this->*kRun.at(i))(); });
    return std::move(list_);
  }

 private:
  // A source that fails ends there; what it added stays and the next runs.
  template <class F>
  static void guarded(F&& source) {
    try {
      source();
    } catch (...) {
    }
  }

  template <class F>
  void source(F&& body) {
    budget_ = kovatune::fs::ReadBudget(kSourceText);
    guarded(body);
  }

  std::optional<std::string> read_text(const sfs::path& file, std::size_t limit) {
    return read_text(file, limit, budget_);
  }

  // `in_real_folder`: the file's folder is a real path already, so only a
  // link as the file itself needs resolving (one lstat for the thousands of
  // entries of a folder).
  std::optional<std::string> read_text(const sfs::path& file, std::size_t limit,
                                       kovatune::fs::ReadBudget& budget,
                                       bool in_real_folder = false) {
    struct stat st {};
    std::optional<std::string> text;
    if (in_real_folder && ::lstat(file.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      text = kovatune::fs::read_text(file, limit, &budget);
    } else if (auto real = real_path(file)) {
      text = kovatune::fs::read_text(*real, limit, &budget);
    }
    heart_.beat();
    return text;
  }

  // Paths are resolved and looked at only where the mount table allows: a
  // link into a network share or FUSE mount that does not answer is a path
  // that does not exist.
  std::optional<sfs::path> real_path(const sfs::path& p) {
    auto real = guard_.real_path(p);
    heart_.beat();
    return real;
  }

  bool is_dir(const sfs::path& p) {
    const auto real = real_path(p);
    std::error_code ec;
    return real && sfs::is_directory(*real, ec);
  }

  bool is_file(const sfs::path& p) {
    const auto real = real_path(p);
    std::error_code ec;
    return real && sfs::is_regular_file(*real, ec);
  }

  // An absolute path of the system, read under the root prefix.
  std::optional<sfs::path> at(std::string_view absolute) const {
    if (absolute.empty() || absolute.front() != '/') return std::nullopt;
    return kovatune::fs::under(env_.root, absolute);
  }

  std::optional<sfs::path> home(std::string_view relative) const {
    if (env_.home.empty() || env_.home.front() != '/') return std::nullopt;
    return at(env_.home + "/" + std::string(relative));
  }

  // XDG base directories: unset, empty or relative values fall back.
  std::optional<sfs::path> data_home(std::string_view relative) const {
    if (!env_.xdg_data_home.empty() && env_.xdg_data_home.front() == '/') {
      return at(env_.xdg_data_home + "/" + std::string(relative));
    }
    return home(".local/share/" + std::string(relative));
  }

  std::optional<sfs::path> config_home(std::string_view relative) const {
    if (!env_.xdg_config_home.empty() && env_.xdg_config_home.front() == '/') {
      return at(env_.xdg_config_home + "/" + std::string(relative));
    }
    return home(".config/" + std::string(relative));
  }

  std::vector<sfs::path> data_dirs() const {
    std::string dirs = env_.xdg_data_dirs;
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::vector<sfs::path> out;
    std::string_view rest = dirs;
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      const std::string_view one = rest.substr(0, colon);
      if (auto p = at(one)) out.push_back(*p);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    return out;
  }

  void steam() {
    std::set<sfs::path> seen_roots;
    std::set<sfs::path> seen_libraries;
    std::vector<sfs::path> libraries;
    auto add_library = [&](const sfs::path& steamapps) {
      auto real = real_path(steamapps);
      if (real && seen_libraries.insert(*real).second) libraries.push_back(*real);
    };
    for (const char* relative : {".steam/steam", ".local/share/Steam",
                                 ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
      auto root = home(relative);
      if (!root) continue;
      auto real = real_path(*root);
      if (!real || !seen_roots.insert(*real).second) continue;
      add_library(*real / "steamapps");
      auto vdf = read_text(*real / "steamapps" / "libraryfolders.vdf", kListFile);
      if (!vdf) continue;
      // A path repeated in the text is looked up once, and only so many
      // are: a PC has a library or two per drive, and each costs look-ups.
      std::unordered_set<std::string_view> seen_texts;
      each_vdf_value(*vdf, "path", [&](std::string_view path) {
        if (!seen_texts.insert(path).second) return true;
        if (auto library = at(undouble_backslashes(path))) add_library(*library / "steamapps");
        return seen_texts.size() < kMaxSteamLibraries;
      });
    }
    for (const auto& library : libraries) {
      for (const auto& file : sorted_file_names(library, heart_)) {
        if (!file.starts_with("appmanifest_") || !file.ends_with(".acf")) continue;
        auto text = read_text(library / file, kSmallFile, budget_, true);
        if (!text) continue;
        std::optional<std::string_view> first;
        each_vdf_value(*text, "name", [&](std::string_view name) {
          first = name;
          return false;
        });
        if (!first) continue;
        const std::string_view name = *first;
        if (patterns::skip().matches(name) || patterns::steam_tools().matches(name)) continue;
        list_.add(name, "Steam");
      }
    }
  }

  // Reads the records of each existing file once, by real path, in the order
  // given. A file that breaks off keeps the records before the break.
  template <class F>
  void each_record_file(const std::vector<std::optional<sfs::path>>& candidates,
                        const json_records::Shape& shape, F&& use) {
    std::set<sfs::path> seen;
    for (const auto& candidate : candidates) {
      if (!candidate) continue;
      auto real = real_path(*candidate);
      if (!real || !seen.insert(*real).second) continue;
      guarded([&] {
        auto text = read_text(*real, kListFile);
        if (!text) return;
        json_records::for_each_record(std::move(*text), shape, [&](const json_records::Record& r) {
          heart_.beat();
          use(*real, r);
        });
      });
    }
  }

  void heroic_epic() {
    const std::string flatpak = ".var/app/com.heroicgameslauncher.hgl/config/";
    each_record_file({config_home("heroic/legendaryConfig/legendary/installed.json"),
                      config_home("legendary/installed.json"),
                      home(flatpak + "heroic/legendaryConfig/legendary/installed.json"),
                      home(flatpak + "legendary/installed.json")},
                     {.list_member = "", .members = {"title", "is_dlc"}},
                     [&](const sfs::path&, const json_records::Record& game) {
                       if (!game.is_true("is_dlc")) list_.add(game.text("title"), "Epic");
                     });
  }

  // GOG's installed list names games by id only; titles come from Heroic's
  // library cache, else from the install folder's name.
  void heroic_gog() {
    const std::string flatpak = ".var/app/com.heroicgameslauncher.hgl/config/";
    std::optional<std::unordered_map<std::string, std::string>> titles;
    sfs::path titles_of;
    each_record_file(
        {config_home("heroic/gog_store/installed.json"),
         home(flatpak + "heroic/gog_store/installed.json")},
        {.list_member = "installed", .members = {"appName", "install_path", "is_dlc"}},
        [&](const sfs::path& file, const json_records::Record& game) {
          if (game.is_true("is_dlc")) return;
          const sfs::path heroic = file.parent_path().parent_path();
          if (!titles || titles_of != heroic) {
            titles = gog_titles(heroic);
            titles_of = heroic;
          }
          std::string name;
          if (auto t = titles->find(std::string(game.text("appName"))); t != titles->end()) {
            name = t->second;
          } else {
            std::string folder(game.text("install_path"));
            while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
              folder.pop_back();
            }
            name = folder.substr(folder.find_last_of("/\\") + 1);
          }
          list_.add(name, "GOG");
        });
  }

  std::unordered_map<std::string, std::string> gog_titles(const sfs::path& heroic) {
    std::unordered_map<std::string, std::string> titles;
    for (const auto& file :
         {heroic / "store_cache" / "gog_library.json", heroic / "gog_store" / "library.json"}) {
      guarded([&] {
        auto text = read_text(file, kListFile);
        if (!text) return;
        json_records::for_each_record(std::move(*text),
                                      {.list_member = "games", .members = {"app_name", "title"}},
                                      [&](const json_records::Record& game) {
                                        std::string id(game.text("app_name"));
                                        std::string title(game.text("title"));
                                        if (!id.empty() && !title.empty())
                                          titles.emplace(std::move(id), std::move(title));
                                      });
      });
    }
    return titles;
  }

  void lutris() {
    std::set<sfs::path> seen;
    for (const auto& candidate :
         {data_home("lutris/pga.db"), home(".var/app/net.lutris.Lutris/data/lutris/pga.db")}) {
      if (!candidate) continue;
      auto real = real_path(*candidate);
      if (!real || !is_file(*real) || !seen.insert(*real).second) continue;
      read_lutris(*real);
    }
  }

  // The database belongs to a running Lutris: it is opened read-only and
  // immutable, so no lock, journal or other file is ever touched, and any
  // temporary table or sort stays in memory instead of a file under
  // /var/tmp. The path is percent-encoded so that no character of it can
  // become a URI parameter. A real library is a few hundred short rows; the
  // query ends at kLutrisRows rows, at a name longer than kLutrisValueBytes
  // and after kLutrisTime, so a "games" view that never ends or a huge value
  // costs neither time nor memory, and the rows read before stay.
  static constexpr int kLutrisRows = 20000;
  static constexpr int kLutrisValueBytes = 64 << 10;
  static constexpr std::chrono::milliseconds kLutrisTime{1500};

  void read_lutris(const sfs::path& db_path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : db_path.string()) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                         c == '/';
      if (plain) {
        uri.push_back(static_cast<char>(c));
      } else {
        uri.push_back('%');
        uri.push_back(kHex[c >> 4]);
        uri.push_back(kHex[c & 0x0F]);
      }
    }
    uri += "?mode=ro&immutable=1";

    sqlite3* raw_db = nullptr;
    const int rc =
        sqlite3_open_v2(uri.c_str(), &raw_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw_db, &sqlite3_close);
    if (rc != SQLITE_OK) return;
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, kLutrisValueBytes);
    if (sqlite3_exec(db.get(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      return;
    }
    struct Progress {
      std::chrono::steady_clock::time_point deadline;
      Heartbeat* heart;
    } progress{std::chrono::steady_clock::now() + kLutrisTime, &heart_};
    sqlite3_progress_handler(
        db.get(), 1000,
        [](void* at) {
          auto* p = static_cast<Progress*>(at);
          p->heart->beat();
          return std::chrono::steady_clock::now() > p->deadline ? 1 : 0;
        },
        &progress);

    sqlite3_stmt* raw_stmt = nullptr;
    const std::string query = "SELECT name FROM games WHERE installed = 1 ORDER BY rowid LIMIT " +
                              std::to_string(kLutrisRows);
    if (sqlite3_prepare_v2(db.get(), query.c_str(), -1, &raw_stmt, nullptr) != SQLITE_OK) {
      return;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw_stmt, &sqlite3_finalize);
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
      if (text == nullptr) continue;
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt.get(), 0));
      list_.add(std::string_view(reinterpret_cast<const char*>(text), size), "PC");
    }
  }

  bool flatpak_installed(std::string_view app_id) {
    const std::string app = "flatpak/app/" + std::string(app_id);
    if (auto user = data_home(app); user && is_dir(*user)) return true;
    auto system = at("/var/lib/flatpak/app/" + std::string(app_id));
    return system && is_dir(*system);
  }

  void minecraft() {
    auto versions = home(".minecraft/versions");
    if ((versions && is_dir(*versions)) || flatpak_installed("com.mojang.Minecraft")) {
      list_.add("Minecraft Java", "Minecraft");
    }
  }

  void roblox() {
    if (flatpak_installed("org.vinegarhq.Sober")) list_.add("Roblox", "Roblox");
  }

  // Android emulators: the SDK's own emulator, and any visible application
  // entry whose name is one of the known emulators.
  void android() {
    std::vector<std::optional<sfs::path>> sdks = {at(env_.android_home), at(env_.android_sdk_root),
                                                  home("Android/Sdk")};
    for (const auto& sdk : sdks) {
      if (sdk && is_file(*sdk / "emulator" / "emulator")) {
        add_emulator("Android Emulator");
        break;
      }
    }
    for (const auto& entry : desktop_entries()) {
      if (entry.visible) add_emulator(entry.name);
    }
  }

  void add_emulator(std::string_view name) {
    if (patterns::emu().matches(name)) list_.add(strip_emulator_name(name), "Emulador");
  }

  void desktop_games() {
    static const NamePattern launcher_ids(
        "^steam$|^com\\.valvesoftware\\.|^heroic|^com\\.heroicgameslauncher\\.|^lutris|"
        "^net\\.lutris\\.|^itch$|^io\\.itch\\.|^com\\.usebottles\\.|^org\\.prismlauncher\\.|"
        "^prismlauncher|^org\\.vinegarhq\\.|^minecraft-launcher|^com\\.mojang\\.|^minigalaxy|"
        "^io\\.github\\.sharkwouter\\.minigalaxy|^page\\.kramo\\.cartridges");
    static const NamePattern launcher_names(
        "^Steam$|^Steam \\(|^Lutris$|^itch$|^Bottles$|^Prism Launcher$|^Sober$|^Minigalaxy$|"
        "^Cartridges$");
    for (const auto& entry : desktop_entries()) {
      if (!entry.visible || !entry.game) continue;
      if (patterns::skip().matches(entry.name)) continue;
      if (launcher_ids.matches(entry.id) || launcher_names.matches(entry.name)) continue;
      list_.add(entry.name, "PC");
    }
  }

  // Application entries by desktop-file id: the first folder that has an id
  // decides it, so a user's hidden copy hides the system's entry.
  const std::vector<DesktopEntry>& desktop_entries() {
    if (desktop_loaded_) return desktop_;
    desktop_loaded_ = true;
    std::vector<std::optional<sfs::path>> folders = {
        data_home("applications"), data_home("flatpak/exports/share/applications")};
    for (const auto& dir : data_dirs()) folders.emplace_back(dir / "applications");
    folders.push_back(at("/var/lib/flatpak/exports/share/applications"));

    std::set<sfs::path> seen_folders;
    std::unordered_set<std::string> seen_ids;
    kovatune::fs::ReadBudget budget(kDesktopText);
    for (const auto& folder : folders) {
      if (!folder) continue;
      auto real = real_path(*folder);
      if (!real || !seen_folders.insert(*real).second) continue;
      guarded([&] { read_desktop_folder(*real, seen_ids, budget); });
    }
    return desktop_;
  }

  // Subfolders of an applications folder name entries "sub-name.desktop";
  // real ones go one or two levels down, so deeper ones are not listed.
  static constexpr int kMaxDesktopDepth = 16;
  // A real applications folder lists a few hundred entries in a handful of
  // subfolders; one linked to "/" or a home folder would list the whole
  // disk, so the walk ends at these bounds with what it has found.
  static constexpr std::size_t kMaxDesktopFolders = 4096;
  static constexpr std::size_t kMaxDesktopNames = 100000;

  // One folder is open at a time and links to folders are not entered, so a
  // deep or looping tree costs neither descriptors nor more than its entries.
  void read_desktop_folder(const sfs::path& folder, std::unordered_set<std::string>& seen_ids,
                           kovatune::fs::ReadBudget& budget) {
    std::vector<std::pair<std::string, sfs::path>> files;
    std::vector<std::pair<sfs::path, int>> pending{{folder, 0}};
    std::size_t folders = 0;
    std::size_t names = 0;
    while (!pending.empty() && folders++ < kMaxDesktopFolders) {
      const auto [dir, depth] = std::move(pending.back());
      pending.pop_back();
      std::error_code ec;
      for (sfs::directory_iterator it(dir, ec), end; !ec && it != end && names++ < kMaxDesktopNames;
           it.increment(ec)) {
        const auto& path = it->path();
        // The walk stays on the folder's own file system (a link to "/"
        // would otherwise reach /proc, /sys and every other disk), and a
        // mount point is not even looked at: its own stat may never end.
        heart_.beat();
        if (guard_.is_mount_point(path.native())) continue;
        std::error_code type_ec;
        const auto type = it->symlink_status(type_ec).type();
        if (depth < kMaxDesktopDepth && type == sfs::file_type::directory) {
          pending.emplace_back(path, depth + 1);
        }
        if (path.extension() != ".desktop") continue;
        std::string id = path.lexically_relative(folder).generic_string();
        std::replace(id.begin(), id.end(), '/', '-');
        files.emplace_back(std::move(id), path);
      }
    }
    std::sort(files.begin(), files.end());
    for (auto& [id, path] : files) {
      if (!seen_ids.insert(id).second) continue;
      auto text = read_text(path, kSmallFile, budget, true);
      if (!text) continue;
      if (auto entry = parse_desktop_entry(*text)) {
        entry->id = id.substr(0, id.size() - std::string_view(".desktop").size());
        desktop_.push_back(std::move(*entry));
      }
    }
  }

  static std::string unescape_desktop_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] != '\\' || i + 1 == value.size()) {
        out.push_back(value[i]);
        continue;
      }
      switch (value[++i]) {
        case 's':
          out.push_back(' ');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        default:
          out.push_back(value[i]);
          break;
      }
    }
    return out;
  }

  static std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
    DesktopEntry entry;
    bool in_main_group = false;
    bool seen_main_group = false;
    bool application = false;
    bool hidden = false;
    while (!text.empty()) {
      const auto eol = text.find('\n');
      std::string_view line = trim_ascii(text.substr(0, eol));
      text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
      if (line.empty() || line.front() == '#') continue;
      if (line.front() == '[') {
        if (seen_main_group && in_main_group) break;
        in_main_group = line == "[Desktop Entry]";
        seen_main_group = seen_main_group || in_main_group;
        continue;
      }
      if (!in_main_group) continue;
      const auto eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = trim_ascii(line.substr(0, eq));
      const std::string_view value = trim_ascii(line.substr(eq + 1));
      if (key == "Name") {
        entry.name = unescape_desktop_value(value);
      } else if (key == "Type") {
        application = value == "Application";
      } else if (key == "Hidden" || key == "NoDisplay") {
        hidden = hidden || value == "true";
      } else if (key == "Categories") {
        std::string_view rest = value;
        while (!rest.empty() && !entry.game) {
          const auto semi = rest.find(';');
          entry.game = trim_ascii(rest.substr(0, semi)) == "Game";
          if (semi == std::string_view::npos) break;
          rest.remove_prefix(semi + 1);
        }
      }
    }
    if (!seen_main_group || !application || entry.name.empty()) return std::nullopt;
    entry.visible = !hidden;
    return entry;
  }

  const FinderEnv& env_;
  Heartbeat& heart_;
  kovatune::fs::PathGuard guard_;
  GameList list_;
  kovatune::fs::ReadBudget budget_{0};
  std::vector<DesktopEntry> desktop_;
  bool desktop_loaded_ = false;
};

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

FinderEnv FinderEnv::from_process() {
  FinderEnv env;
  env.home = env_or_empty("HOME");
  env.xdg_data_home = env_or_empty("XDG_DATA_HOME");
  env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  env.xdg_data_dirs = env_or_empty("XDG_DATA_DIRS");
  env.android_home = env_or_empty("ANDROID_HOME");
  env.android_sdk_root = env_or_empty("ANDROID_SDK_ROOT");
  env.mounts =
      std::make_shared<const kovatune::fs::MountTable>(kovatune::fs::MountTable::of_process());
  return env;
}

GameList find_games(const FinderEnv& env) {
  // Each worker gets a finder of its own; the environment outlives every
  // worker, even one left behind on a file system that never answers.
  auto shared_env = std::make_shared<const FinderEnv>(env);
  auto found = run_watched<GameList>(
      Finder::kSources,
      [shared_env](Heartbeat& heart) {
        auto finder = std::make_shared<Finder>(*shared_env, heart);
        return std::function<GameList(std::size_t)>(
            [finder, shared_env](std::size_t i) { return finder->run_source(i); });
      },
      kSearchBounds);
  GameList all;
  for (const auto& list : found) {
    if (list) all.append(*list);
  }
  return all;
}

std::string strip_emulator_name(std::string_view name) {
  std::string_view s = name;
  // "\s*\(.*\)\s*$": from the first '(' when the text ends with ')'.
  const std::string_view right = trim_ascii(s);
  if (!right.empty() && right.back() == ')') {
    const auto open = right.find('(');
    if (open != std::string_view::npos && open + 1 < right.size()) {
      const auto offset = static_cast<std::size_t>(right.data() - s.data());
      s = s.substr(0, offset + open);
      while (!s.empty() && is_regex_space(s.back())) s.remove_suffix(1);
    }
  }
  // "\s+\d+(\.\d+)+.*$": white space, then a dotted version.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!is_regex_space(s[i])) continue;
    std::size_t j = i;
    while (j < s.size() && is_regex_space(s[j])) ++j;
    std::size_t k = j;
    while (k < s.size() && digit(s[k])) ++k;
    if (k > j && k + 1 < s.size() && s[k] == '.' && digit(s[k + 1])) {
      s = s.substr(0, i);
      break;
    }
    i = j - 1;
  }
  return std::string(trim_ascii(s));
}

}  // namespace kovatune::probes
