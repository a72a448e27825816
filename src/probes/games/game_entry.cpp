/*
 * Cleans found game names, removes duplicates by a letters-and-digits key, and matches names
 * against simple literal patterns. GameList::add passes every name through clean_game_name and
 * game_key. append replays another list's entries through add, so merged lists keep the same rules
 * and the first spelling of a key wins. NamePattern expands each '?' into literal alternatives
 * when it is built, so matches only does substring, prefix or suffix checks on lowercased text.
 * Each of the three shared patterns is built once, on first use.
 */
#include "probes/games/game_entry.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "common/text.hpp"

namespace kovatune::probes {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Decodes one code point of valid UTF-8 starting at `i`; returns its length.
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  // The lead byte picks the sequence length and its payload bits; a stray continuation byte falls
  // into the one-byte branch and comes back as its own value.
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  if (b0 >= 0xF0) {
    len = 4;
    cp = b0 & 0x07u;
  } else if (b0 >= 0xE0) {
    len = 3;
    cp = b0 & 0x0Fu;
  } else if (b0 >= 0xC0) {
    len = 2;
    cp = b0 & 0x1Fu;
  } else {
    cp = b0;
    return 1;
  }
  // The length is clamped, so a sequence cut off at the end of the text never reads past it.
  len = std::min(len, s.size() - i);
  for (std::size_t k = 1; k < len; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
  }
  return len;
}

std::size_t count_code_points(std::string_view s) {
  // Counts the bytes that are not continuation bytes (10xxxxxx), which is one per code point.
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

}  // namespace

std::string clean_game_name(std::string_view name) {
  // Cleaning only ever shortens a run of white space, so a name that still
  // fits after cleaning fits in this prefix unless it is mostly spaces.
  name = name.substr(0, kMaxNameLength * 16);
  const std::string valid = text::strip_controls(text::sanitize_utf8(name));
  std::string out;
  out.reserve(valid.size());
  bool pending_space = false;
  std::size_t kept = 0;  // code points, the joining spaces included
  for (std::size_t i = 0; i < valid.size();) {
    char32_t cp = 0;
    const std::size_t len = decode(valid, i, cp);
    const std::string_view bytes(valid.data() + i, len);
    i += len;
    // A sign between a word and a space leaves no extra gap: "Foo™ Bar" becomes "Foo Bar".
    if (cp == 0x2122 || cp == 0x00AE || cp == 0x00A9) continue;
    if (text::is_unicode_white_space(cp)) {
      // A space is pending only after some text, so leading white space is dropped; trailing white
      // space is dropped because a space is written only before the next character.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      if (kept + 1 == kMaxNameLength) break;  // never end on the joining space
      out.push_back(' ');
      ++kept;
    }
    pending_space = false;
    out.append(bytes);
    if (++kept == kMaxNameLength) break;
  }
  return out;
}

std::string game_key(std::string_view cleaned_name) {
  std::string key;
  for (char c : cleaned_name) {
    const char lower = ascii_lower(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) key.push_back(lower);
  }
  return key;
}

bool GameList::add(std::string_view name, std::string_view platform) {
  if (name.empty()) return false;
  std::string cleaned = clean_game_name(name);
  // At least two code points and a key of two ASCII letters or digits are needed, so "日本" passes
  // the first test and fails the second.
  if (count_code_points(cleaned) < 2) return false;
  std::string key = game_key(cleaned);
  if (key.size() < 2) return false;
  auto& used = platform_bytes_[std::string(platform)];
  // The byte cap is checked before the key is inserted, so a name refused for size leaves its key
  // free for a later name.
  if (used + cleaned.size() > kMaxPlatformBytes) return false;
  if (!keys_.insert(std::move(key)).second) return false;
  used += cleaned.size();
  entries_.push_back({std::move(cleaned), std::string(platform)});
  return true;
}

void GameList::append(const GameList& other) {
  // Each entry goes through add again, so a key this list already holds drops the entry, and the
  // per-platform caps count both lists together.
  for (const auto& entry : other.entries_) add(entry.nome, entry.plataforma);
}

Json GameList::to_json() const {
  Json list = Json::array();
  for (const auto& e : entries_) list.push_back({{"nome", e.nome}, {"plataforma", e.plataforma}});
  return list;
}

NamePattern::NamePattern(std::string_view pattern) {
  std::size_t i = 0;
  // With `<=`, the last alternative, which ends at the end of the text rather than at '|', still
  // gets its turn; ++i then moves i past the end.
  while (i <= pattern.size()) {
    // One alternative: characters, each possibly optional.
    Alternative head;
    std::vector<std::pair<char, bool>> chars;
    if (i < pattern.size() && pattern[i] == '^') {
      head.at_start = true;
      ++i;
    }
    while (i < pattern.size() && pattern[i] != '|') {
      char c = pattern[i++];
      // '$' is an anchor only as the last character of an alternative; anywhere else it stays a
      // literal.
      if (c == '$' && (i == pattern.size() || pattern[i] == '|')) {
        head.at_end = true;
        continue;
      }
      // After '\' the next character is literal, so `Battle\.net` keeps its dot.
      if (c == '\\' && i < pattern.size()) c = pattern[i++];
      // '?' makes the previous character optional; a leading '?' has no previous character and is
      // kept literally.
      if (c == '?' && !chars.empty()) {
        chars.back().second = true;
        continue;
      }
      chars.emplace_back(ascii_lower(c), false);
    }
    ++i;  // past '|' or the end
    // Expand the optional characters into plain literals.
    std::function<void(std::size_t, std::string)> expand = [&](std::size_t k, std::string acc) {
      if (k == chars.size()) {
        Alternative alt = head;
        alt.literal = std::move(acc);
        alternatives_.push_back(std::move(alt));
        return;
      }
      if (chars[k].second) expand(k + 1, acc);
      acc.push_back(chars[k].first);
      expand(k + 1, std::move(acc));
    };
    expand(0, std::string());
  }
}

bool NamePattern::matches(std::string_view text) const {
  // Only ASCII letters are lowered, the same way as the literals, so non-ASCII letters must match
  // exactly.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  const std::string_view t = lower;
  for (const auto& alt : alternatives_) {
    const std::string_view lit = alt.literal;
    if (alt.at_start && alt.at_end) {
      if (t == lit) return true;
    } else if (alt.at_start) {
      if (t.starts_with(lit)) return true;
    } else if (alt.at_end) {
      if (t.ends_with(lit)) return true;
    } else if (t.find(lit) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

namespace patterns {
const NamePattern& skip() {
  // The pattern is built on the first call; a function-local static is initialised once, even when
  // calls come from several threads at the same time.
  static const NamePattern p(kSkip);
  return p;
}
const NamePattern& emu() {
  static const NamePattern p(kEmu);
  return p;
}
const NamePattern& steam_tools() {
  static const NamePattern p(kSteamTools);
  return p;
}
}  // namespace patterns

}  // namespace kovatune::probes
