/*
 * Builds the Linux hardware and system inventory as one JSON object, reading sysfs, procfs, the
 * raw SMBIOS table, EDID blobs and os-release under Sources.root so a fixture tree can replace the
 * running system. collect makes one Reader and one PciIds and calls the section writers in a fixed
 * order, each adding its keys to the same object. local_volumes runs once and its result feeds
 * both the disk and the volume lists. Sizes and birth times go through Sources.fs, so without it
 * no volumes and no install date are reported. A missing source leaves a key out or sets it to
 * null instead of failing.
 */
#include "probes/sys_info/linux/collector.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "common/fs.hpp"
#include "common/mounts.hpp"
#include "common/text.hpp"
#include "probes/sys_info/format.hpp"
#include "probes/sys_info/linux/firmware.hpp"
#include "probes/sys_info/linux/pci_ids.hpp"

namespace kovatune::probes::inventory::linux_host {
namespace {

namespace stdfs = std::filesystem;

// Turns nothing into JSON null, so a key that is written is always present even when its value is
// unknown.
Json text_or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// ASCII-only lowering, enough for the placeholder set, whose entries are all lower case.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Firmware fields that vendors leave at a template value say nothing.
bool placeholder(const std::string& value) {
  // Matched whole and case-insensitively after trimming, so "Default string" is dropped but any
  // longer text that merely contains a placeholder is kept.
  static const std::set<std::string> known = {"to be filled by o.e.m.",
                                              "to be filled by oem",
                                              "default string",
                                              "system product name",
                                              "system manufacturer",
                                              "system version",
                                              "base board product name",
                                              "base board manufacturer",
                                              "not specified",
                                              "not applicable",
                                              "not available",
                                              "none",
                                              "n/a",
                                              "o.e.m.",
                                              "oem",
                                              "0x0000",
                                              "0x00",
                                              "unknown",
                                              "undefined",
                                              "chassis manufacturer",
                                              "type1productconfigid",
                                              "123456789"};
  return known.count(lower(value)) != 0;
}

// Holds a reference to Sources, so it must not outlive them. text and dmi take absolute system
// paths and prefix the root; line and integer take paths already built from at().
struct Reader {
  const Sources& src;
  stdfs::path at(std::string_view absolute) const { return fs::under(src.root, absolute); }
  std::optional<std::string> text(std::string_view absolute) const {
    return fs::read_line(at(absolute));
  }
  std::optional<std::string> line(const stdfs::path& p) const { return fs::read_line(p); }
  std::optional<std::int64_t> integer(const stdfs::path& p) const { return fs::read_int(p); }
  // A firmware string: trimmed, placeholders dropped.
  std::optional<std::string> dmi(std::string_view field) const {
    // Missing file, empty text after trimming, or a known placeholder all give nothing.
    auto v = text("/sys/class/dmi/id/" + std::string(field));
    if (!v) return std::nullopt;
    auto t = trimmed(*v);
    if (!t || placeholder(*t)) return std::nullopt;
    return t;
  }
};

// Natural order, so card2 comes before card10 and sda2 before sda10.
bool natural_less(const std::string& a, const std::string& b) {
  // Digit runs compare by numeric value: leading zeros are skipped, a longer run is larger, and
  // runs of equal length compare as text. Example: in "sda10" against "sda2", run length 2 beats
  // 1, so sda2 sorts first.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t i2 = i, j2 = j;
      while (i2 < a.size() && a[i2] == '0') ++i2;
      while (j2 < b.size() && b[j2] == '0') ++j2;
      std::size_t i3 = i2, j3 = j2;
      while (i3 < a.size() && digit(a[i3])) ++i3;
      while (j3 < b.size() && digit(b[j3])) ++j3;
      if (i3 - i2 != j3 - j2) return i3 - i2 < j3 - j2;
      const int c = a.compare(i2, i3 - i2, b, j2, j3 - j2);
      if (c != 0) return c < 0;
      i = i3;
      j = j3;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one name is a prefix of the other, the shorter remainder sorts first, so "sda" comes
  // before "sda1".
  return a.size() - i < b.size() - j;
}

std::vector<std::string> sorted_entries(const stdfs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // Any error ends the listing quietly, so a missing or unreadable folder yields an empty list.
  for (stdfs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), natural_less);
  return names;
}

// Plain matching instead of std::regex: the collector runs once per process
// and compiling the patterns would cost more than the whole inventory.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Lower-case hex only, as sysfs writes PCI addresses.
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

bool contains_icase(std::string_view text, std::string_view word) {
  // ASCII case folding on both sides; the empty word matches any text.
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
         }) != text.end();
}

bool contains_any_icase(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return contains_icase(text, w); });
}

// "card0", "cpu12": the prefix followed by digits only.
bool numbered(std::string_view name, std::string_view prefix) {
  // At least one digit must follow the prefix, so "card" and connector entries such as
  // "card0-DP-1" are rejected.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     is_digit);
}

// "0000:07:00.0"
bool pci_address(std::string_view s) {
  // Domain, bus, device and function in the fixed 12-character form; the function digit must be 0
  // to 7.
  if (s.size() != 12 || s[4] != ':' || s[7] != ':' || s[10] != '.' || s[11] < '0' || s[11] > '7')
    return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_hex(s[i])) return false;
  }
  return true;
}

// Leading "<digits>x<digits>" of a mode line.
std::optional<std::pair<int, int>> mode_size(std::string_view s) {
  // Only the leading part has to be "digits x digits"; anything after the height, such as an
  // interlace mark, is ignored. "1920x1080i" gives (1920, 1080).
  const auto x = s.find('x');
  if (x == 0 || x == std::string_view::npos) return std::nullopt;
  std::size_t end = x + 1;
  while (end < s.size() && is_digit(s[end])) ++end;
  if (end == x + 1 || !std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(x), is_digit))
    return std::nullopt;
  return std::make_pair(std::atoi(std::string(s.substr(0, x)).c_str()),
                        std::atoi(std::string(s.substr(x + 1, end - x - 1)).c_str()));
}

bool wifi_word(std::string_view text) {
  return contains_any_icase(text, {"wifi", "wi-fi", "wlan"});
}

bool present(const stdfs::path& p) {
  std::error_code ec;
  return stdfs::exists(p, ec);
}

// Accepts an optional "0x" prefix; the rest must parse whole as hex within 32 bits, so "0x1234"
// gives 0x1234 and trailing text or overflow gives nothing.
std::optional<std::uint32_t> hex_id(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (s.rfind("0x", 0) == 0) s.remove_prefix(2);
  std::uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return value;
}

// The PCI function a device belongs to: the device itself or the first
// ancestor whose name is a PCI address (virtio devices hang below one).
std::optional<stdfs::path> pci_function(const stdfs::path& device) {
  // canonical resolves the sysfs symlinks to the real device folder; the loop checks that folder
  // and at most three parents for a PCI address name.
  std::error_code ec;
  stdfs::path p = stdfs::canonical(device, ec);
  if (ec) return std::nullopt;
  for (int depth = 0; depth < 4 && p.has_filename(); ++depth, p = p.parent_path()) {
    if (pci_address(p.filename().string())) return p;
  }
  return std::nullopt;
}

// Needs both the vendor and the device ID; PciIds supplies the display name.
std::optional<std::string> pci_name(const stdfs::path& device, PciIds& ids) {
  const auto fn = pci_function(device);
  if (!fn) return std::nullopt;
  const auto vendor = hex_id(fs::read_line(*fn / "vendor"));
  const auto dev = hex_id(fs::read_line(*fn / "device"));
  if (!vendor || !dev) return std::nullopt;
  return ids.display_name(*vendor, *dev);
}

// The last element of the link target: for a device's driver link this is the driver's name. An
// absent link gives an empty string.
std::string link_name(const stdfs::path& link) {
  std::error_code ec;
  const auto target = stdfs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// --- machine type, board, BIOS ------------------------------------------------

void machine(const Reader& r, Json& out) {
  // Either source can mark a notebook and nothing clears the mark: a chassis type in the set, or
  // any power supply of type Battery that is not scoped to a device.
  bool notebook = false;
  if (const auto chassis = r.integer(r.at("/sys/class/dmi/id/chassis_type"))) {
    static const std::set<std::int64_t> portable = {8, 9, 10, 11, 12, 14, 18, 21, 30, 31, 32};
    notebook = portable.count(*chassis) != 0;
  }
  const auto supplies = r.at("/sys/class/power_supply");
  for (const auto& name : sorted_entries(supplies)) {
    // Batteries of mice and headsets report the scope "Device".
    if (r.line(supplies / name / "type") == "Battery" &&
        r.line(supplies / name / "scope") != "Device") {
      notebook = true;
    }
  }
  out["tipo"] = notebook ? "Notebook" : "Desktop";

  // The key is written only when a board file exists; parts that are placeholders or missing are
  // left out, and with none left the value is null.
  if (present(r.at("/sys/class/dmi/id/board_vendor")) ||
      present(r.at("/sys/class/dmi/id/board_name"))) {
    std::vector<std::string> parts;
    if (auto maker = r.dmi("board_vendor")) parts.push_back(short_board_maker(*maker));
    if (auto product = r.dmi("board_name")) parts.push_back(*product);
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : " ") + p;
    out["placaMae"] = text_or_null(trimmed(joined));
  }

  if (present(r.at("/sys/class/dmi/id/bios_version")) ||
      present(r.at("/sys/class/dmi/id/bios_vendor"))) {
    out["biosVersao"] = text_or_null(r.dmi("bios_version"));
    std::optional<std::string> date;
    // Firmware gives month first; the output puts the day first with zero padding. Month and day
    // are range-checked but the year is not.
    if (auto raw = r.dmi("bios_date")) {  // MM/DD/YYYY
      int month = 0, day = 0, year = 0;
      if (std::sscanf(raw->c_str(), "%d/%d/%d", &month, &day, &year) == 3 && month >= 1 &&
          month <= 12 && day >= 1 && day <= 31) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
        date = buf;
      }
    }
    out["biosData"] = text_or_null(date);
    out["biosFab"] = text_or_null(r.dmi("bios_vendor"));
  }
}

// --- processor ---------------------------------------------------------------

void processor(const Reader& r, Json& out) {
  // Lines are split at the first colon and both sides trimmed; lines without a colon, such as the
  // blank separators between processors, are skipped.
  const auto info = fs::read_file(r.at("/proc/cpuinfo"));
  if (!info) return;
  std::optional<std::string> name;
  std::optional<std::string> fallback_name;
  int threads = 0;
  std::set<std::pair<std::string, std::string>> cores;
  std::set<std::string> packages;
  int cores_per_package = 0;
  double mhz_sum = 0;
  int mhz_count = 0;
  std::string package = "0";
  std::size_t pos = 0;
  while (pos < info->size()) {
    auto end = info->find('\n', pos);
    if (end == std::string::npos) end = info->size();
    const std::string_view line(info->data() + pos, end - pos);
    pos = end + 1;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key(text::trim_unicode_white_space(line.substr(0, colon)));
    const std::string value(text::trim_unicode_white_space(line.substr(colon + 1)));
    if (key == "processor") {
      // Each "processor" line opens a new logical CPU; resetting the package puts a CPU without a
      // physical id into package 0.
      ++threads;
      package = "0";
    } else if (key == "model name" && !name) {
      // The first "model name" wins; the other keys serve processors whose cpuinfo has no model
      // name and are used only when it is missing.
      name = value;
    } else if ((key == "Processor" || key == "cpu model" || key == "Hardware") && !fallback_name) {
      fallback_name = value;
    } else if (key == "physical id") {
      package = value;
      packages.insert(value);
    } else if (key == "core id") {
      // Cores are keyed by package and core id, so hyper-threads sharing a core count once while
      // equal core ids on two sockets count twice. Example: 16 processor blocks over 8 core ids
      // give 8 cores and 16 threads.
      cores.emplace(package, value);
    } else if (key == "cpu cores") {
      cores_per_package = std::atoi(value.c_str());
    } else if (key == "cpu MHz") {
      mhz_sum += std::atof(value.c_str());
      ++mhz_count;
    }
  }
  if (!name) name = fallback_name;
  out["cpu"] = text_or_null(name ? trimmed(collapse_spaces(*name)) : std::nullopt);

  int physical = static_cast<int>(cores.size());
  if (physical == 0 && cores_per_package > 0) {
    // Without core ids, cpu cores times the package count, at least one package.
    physical = cores_per_package * static_cast<int>(std::max<std::size_t>(1, packages.size()));
  }
  out["cpuNucleosN"] = physical;
  out["cpuThreadsN"] = threads;

  // Base clock: the nominal frequency cpufreq reports, else the "@ 3.60GHz"
  // of the model name, else the clock /proc/cpuinfo shows.
  double base_mhz = 0;
  const auto cpu0 = r.at("/sys/devices/system/cpu/cpu0/cpufreq");
  // cpufreq values are in kHz; the first positive file in this order gives the base clock.
  for (const char* file : {"base_frequency", "amd_pstate_nominal_freq", "cpuinfo_max_freq"}) {
    if (auto khz = r.integer(cpu0 / file); khz && *khz > 0) {
      base_mhz = static_cast<double>(*khz) / 1000.0;
      break;
    }
  }
  if (base_mhz <= 0 && name) {
    // "... @ 2.40GHz"
    const auto at = name->rfind('@');
    if (at != std::string::npos) {
      char* end = nullptr;
      // strtod skips the spaces after '@' itself; the three characters after the number must read
      // "ghz" in any case. "@ 2.40GHz" gives 2400 MHz.
      const double value = std::strtod(name->c_str() + at + 1, &end);
      while (end != nullptr && *end == ' ') ++end;
      if (end != nullptr && contains_icase(std::string_view(end).substr(0, 3), "ghz"))
        base_mhz = value * 1000.0;
    }
  }
  // Mean of the cpuinfo "cpu MHz" lines, also used for the current clock when cpufreq has none.
  const double listed_mhz = mhz_count > 0 ? mhz_sum / mhz_count : 0;
  if (base_mhz <= 0) base_mhz = listed_mhz;
  out["cpuBase"] = text_or_null(ghz(base_mhz));

  // Current clock: the mean of what cpufreq reports per processor.
  double current_sum = 0;
  int current_count = 0;
  const auto cpus = r.at("/sys/devices/system/cpu");
  for (const auto& entry : sorted_entries(cpus)) {
    if (!numbered(entry, "cpu")) continue;
    // Only cpuN folders count, and a CPU without a positive scaling_cur_freq is left out of the
    // mean instead of counting as zero.
    if (auto khz = r.integer(cpus / entry / "cpufreq" / "scaling_cur_freq"); khz && *khz > 0) {
      current_sum += static_cast<double>(*khz) / 1000.0;
      ++current_count;
    }
  }
  const double current = current_count > 0 ? current_sum / current_count : listed_mhz;
  out["cpuAtual"] = text_or_null(ghz(current));
}

// --- graphics ----------------------------------------------------------------

void graphics(const Reader& r, PciIds& ids, Json& out) {
  // Adapters whose PCI name contains any of these words are not considered at all.
  auto excluded = [](std::string_view n) {
    return contains_any_icase(
        n, {"Microsoft Basic", "Remote", "Meta", "Parsec", "Virtual", "Mirage", "DisplayLink"});
  };
  auto preferred = [](std::string_view n) {
    if (contains_any_icase(n, {"NVIDIA", "GeForce", "RTX", "GTX", "Radeon RX", "Arc"})) return true;
    // The bound keeps n[i + 3] inside the name; this catches model names with "RX " followed by a
    // digit that the word list misses.
    for (std::size_t i = 0; i + 3 < n.size(); ++i) {  // "RX " and a digit
      if (contains_icase(n.substr(i, 3), "rx ") && is_digit(n[i + 3])) return true;
    }
    return false;
  };
  struct Candidate {
    std::string name;
    stdfs::path device;
  };
  std::vector<Candidate> candidates;
  const auto drm = r.at("/sys/class/drm");
  for (const auto& entry : sorted_entries(drm)) {
    if (!numbered(entry, "card")) continue;
    const auto device = drm / entry / "device";
    auto name = pci_name(device, ids);
    if (!name || excluded(*name)) continue;
    // Two card entries backed by the same device folder after resolving symlinks keep only the
    // first.
    if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
          std::error_code a, b;
          return stdfs::canonical(c.device, a) == stdfs::canonical(device, b);
        })) {
      continue;
    }
    candidates.push_back({*name, device});
  }
  if (candidates.empty()) return;
  // The first preferred name in natural card order wins; without one, the first remaining card.
  auto chosen = std::find_if(candidates.begin(), candidates.end(),
                             [&](const Candidate& c) { return preferred(c.name); });
  if (chosen == candidates.end()) chosen = candidates.begin();

  out["gpu"] = chosen->name;
  const std::string driver = link_name(chosen->device / "driver");
  std::optional<std::string> version;
  // The driver's version comes from its kernel module folder; without it only the driver name is
  // shown.
  if (!driver.empty()) version = r.text("/sys/module/" + driver + "/version");
  if (driver.empty()) {
    out["gpuDriver"] = nullptr;
  } else {
    out["gpuDriver"] = version && !version->empty() ? driver + " " + *version : driver;
  }
  out["gpuDriverData"] = nullptr;
  // VRAM in bytes to whole GiB, halves to even; anything that rounds to 0 leaves gpuVram unset.
  if (auto vram = r.integer(chosen->device / "mem_info_vram_total"); vram && *vram > 0) {
    const double gb = text::round_half_even(static_cast<double>(*vram) / kGiB);
    if (gb >= 1) out["gpuVram"] = std::to_string(static_cast<long long>(gb)) + " GB";
  }
  if (driver == "nvidia" && version && !version->empty()) out["gpuSoftware"] = "NVIDIA " + *version;
}

// --- memory ------------------------------------------------------------------

void memory(const Reader& r, Json& out) {
  // Example: MemTotal of 16303516 kB is 15.55 GiB and shows "16 GB".
  const auto total = total_memory(r.src.root);
  if (total > 0) {
    out["ramTotal"] = std::to_string(static_cast<long long>(
                          text::round_half_even(static_cast<double>(total) / kGiB))) +
                      " GB";
  }
  const auto table = fs::read_file(r.at("/sys/firmware/dmi/tables/DMI"));
  if (!table) return;
  // Without the raw SMBIOS table, or with no memory modules in it, only ramTotal is written.
  const auto modules = parse_smbios_memory(*table);
  if (modules.empty()) return;
  int effective = 0, rated = 0;
  for (const auto& m : modules) {
    // The highest configured speed across modules is shown, else the highest rated one; ramNominal
    // always shows the rated maximum.
    effective = std::max(effective, m.configured_speed);
    rated = std::max(rated, m.speed);
  }
  if (effective > 0) {
    out["ramMhz"] = std::to_string(effective) + " MHz";
  } else if (rated > 0) {
    out["ramMhz"] = std::to_string(rated) + " MHz";
  }
  if (rated > 0) out["ramNominal"] = std::to_string(rated) + " MHz";
  // The type is taken from the first module only; codes other than these three give null.
  switch (modules.front().memory_type) {
    case 34:
      out["ramTipo"] = "DDR5";
      break;
    case 26:
      out["ramTipo"] = "DDR4";
      break;
    case 24:
      out["ramTipo"] = "DDR3";
      break;
    default:
      out["ramTipo"] = nullptr;
  }
  std::vector<std::int64_t> sizes;
  std::set<std::string> channels;
  for (const auto& m : modules) {
    sizes.push_back(
        static_cast<std::int64_t>(text::round_half_even(static_cast<double>(m.capacity) / kGiB)));
    if (auto c = module_channel(m.bank_label, m.device_locator)) channels.insert(*c);
  }
  out["ramModulos"] = module_groups(sizes);
  // The count of modules returned by the SMBIOS parser.
  out["ramSlots"] = modules.size();
  out["ramCanais"] = channel_text(modules.size(), channels.size());
}

// --- volumes and disks ---------------------------------------------------------

struct Volume {
  std::string device;       // "254:0"
  std::string source_name;  // "vda" from "/dev/vda"
  std::string mount_point;
  VolumeSpace space;
};

std::vector<Volume> local_volumes(const Reader& r) {
  std::vector<Volume> volumes;
  const auto info = fs::read_file(r.at("/proc/self/mountinfo"));
  // Without file system facts no volume size can be read, so no volumes are listed at all.
  if (!info || !r.src.fs) return volumes;
  static const std::set<std::string> not_fixed = {"squashfs", "iso9660", "udf", "erofs"};
  std::set<std::string> seen;
  std::size_t pos = 0;
  while (pos < info->size()) {
    auto end = info->find('\n', pos);
    if (end == std::string::npos) end = info->size();
    const std::string line = info->substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
      const auto next = line.find(' ', i);
      // mountinfo fields are split on single spaces; field 2 is the major:minor device and field 4
      // the mount point, while the source and type follow the "-" separator.
      fields.push_back(line.substr(i, next == std::string::npos ? std::string::npos : next - i));
      if (next == std::string::npos) break;
      i = next + 1;
    }
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The separator must be followed by at least the type, the source and the options.
    if (fields.size() < 5 || dash == fields.end() || std::distance(dash, fields.end()) < 3)
      continue;
    const std::string& fstype = *(dash + 1);
    // mountinfo writes spaces and similar characters in source and mount point as octal escapes,
    // undone here.
    const std::string source = fs::unescape_mount_field(*(dash + 2));
    // Local block-device file systems only: no pseudo, network or loop mounts.
    if (source.rfind("/dev/", 0) != 0 || source.rfind("/dev/loop", 0) == 0 ||
        not_fixed.count(fstype))
      continue;
    const std::string& device = fields[2];
    // Only the first mount of each device number is kept, in mountinfo order.
    if (!seen.insert(device).second) continue;  // bind mounts repeat a device
    Volume v{
        device, stdfs::path(source).filename().string(), fs::unescape_mount_field(fields[4]), {}};
    const auto space = r.src.fs->space(v.mount_point);
    // Volumes whose size cannot be read, or that report zero, are dropped.
    if (!space || space->total == 0) continue;
    v.space = *space;
    volumes.push_back(std::move(v));
  }
  // Sorted by mount point text, so "/" comes before "/boot" and "/home".
  std::sort(volumes.begin(), volumes.end(),
            [](const Volume& a, const Volume& b) { return a.mount_point < b.mount_point; });
  return volumes;
}

Json volume_list(const std::vector<Volume>& volumes) {
  Json list = Json::array();
  for (const auto& v : volumes) {
    const double total = static_cast<double>(v.space.total);
    const double free = static_cast<double>(v.space.available);
    // "letra" carries the mount point; both sizes use size_text, so a free space of 0 shows null.
    // Example: 25 GB free of 100 GB gives usoPct 75.
    list.push_back({{"letra", v.mount_point},
                    {"total", text_or_null(size_text(total))},
                    {"livre", text_or_null(size_text(free))},
                    {"usoPct", use_percent(free, total)}});
  }
  return list;
}

// By kernel name prefix, by a virtio or vmbus element in the sysfs path, or by a hypervisor word
// in the model.
bool virtual_disk(const std::string& name, const std::string& link, const std::string& model) {
  return name.rfind("vd", 0) == 0 || name.rfind("xvd", 0) == 0 ||
         link.find("/virtio") != std::string::npos || link.find("/vmbus") != std::string::npos ||
         contains_any_icase(model, {"QEMU", "VBOX", "VMware", "Virtual", "Msft", "Xen"});
}

Json disk_list(const Reader& r, PciIds& ids, const std::vector<Volume>& volumes) {
  // Loop, RAM, device-mapper, software RAID, optical, floppy and network
  // block devices are not physical disks, nor are the boot and RPMB areas
  // that eMMC chips list beside their user area.
  auto skipped = [](std::string_view n) {
    // "md" also catches "md127"-style arrays, while "mmcblk0" stays and only its boot and rpmb
    // areas are skipped.
    for (const std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "sr", "fd", "nbd"}) {
      if (n.substr(0, prefix.size()) == prefix) return true;
    }
    return n.substr(0, 6) == "mmcblk" &&
           (n.find("boot") != std::string_view::npos || n.find("rpmb") != std::string_view::npos);
  };
  Json list = Json::array();
  const auto block = r.at("/sys/block");
  for (const auto& name : sorted_entries(block)) {
    const auto dir = block / name;
    // Block devices without a device link, and those with no positive size, are not listed.
    if (skipped(name) || !present(dir / "device")) continue;
    const auto sectors = r.integer(dir / "size");
    // The size file counts 512-byte sectors whatever the disk's block size. Example: 1953525168
    // sectors are 1000204886016 bytes, 931.5 GiB, shown as "932 GB".
    if (!sectors || *sectors <= 0) continue;
    std::error_code ec;
    // The symlink target is the device path through its bus; substring tests on it detect SATA and
    // virtual transports.
    const std::string link = stdfs::read_symlink(dir, ec).generic_string();

    std::optional<std::string> model = r.line(dir / "device" / "model");
    // A model file, else a name file, else the PCI name of the device behind the disk.
    if (!model) model = r.line(dir / "device" / "name");  // MMC cards name themselves here
    if (model) model = trimmed(collapse_spaces(*model));
    if (!model) model = pci_name(dir / "device", ids);
    const std::string model_text = model.value_or("");

    const bool nvme = name.rfind("nvme", 0) == 0;
    const bool sata = link.find("/ata") != std::string::npos;
    // The kernel's rotational flag means something only for real transports;
    // virtual disks report 1 by default and are not spinning disks.
    std::string type;
    if (nvme || contains_any_icase(model_text, {"NVMe", "SSD", "M.2"}) ||
        virtual_disk(name, link, model_text)) {
      type = "SSD";
    } else {
      // An absent rotational file does not equal 0, so such disks count as "HD".
      type = r.integer(dir / "queue" / "rotational") == 0 ? "SSD" : "HD";
    }

    // This disk, its partitions and what is stacked on them (LVM, crypt).
    std::set<std::string> devices, names{name};
    auto add = [&](const stdfs::path& d) {
      if (auto dev = r.line(d / "dev")) devices.insert(*dev);
      for (const auto& holder : sorted_entries(d / "holders")) {
        names.insert(holder);
        // Holders such as dm-0 are looked up under /sys/class/block for their device number, which
        // matches mounts whose source is a /dev/mapper name.
        if (auto dev = r.line(r.at("/sys/class/block/" + holder + "/dev"))) devices.insert(*dev);
      }
    };
    add(dir);
    for (const auto& part : sorted_entries(dir)) {
      // Partitions carry the disk's name (vda1, nvme0n1p1); only those are
      // worth a look among the disk's many attributes.
      if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 &&
          present(dir / part / "partition")) {
        names.insert(part);
        add(dir / part);
      }
    }
    std::string letters;
    double free = 0, total = 0;
    for (const auto& v : volumes) {
      // Free and total are sums over every matched volume, and the mount points are joined with
      // spaces.
      if (!devices.count(v.device) && !names.count(v.source_name)) continue;
      letters += (letters.empty() ? "" : " ") + v.mount_point;
      free += static_cast<double>(v.space.available);
      total += static_cast<double>(v.space.total);
    }
    list.push_back({{"nome", text_or_null(model)},
                    {"tipo", type},
                    {"bus", nvme   ? Json("NVMe")
                            : sata ? Json("SATA")
                                   : Json(nullptr)},
                    {"tam", text_or_null(size_text(static_cast<double>(*sectors) * 512.0))},
                    {"letras", letters.empty() ? Json(nullptr) : Json(letters)},
                    {"livre", total > 0 ? text_or_null(size_text(free)) : Json(nullptr)},
                    {"usoPct", total > 0 ? Json(use_percent(free, total)) : Json(nullptr)}});
  }
  return list;
}

// --- monitors ------------------------------------------------------------------

Json monitor_list(const Reader& r) {
  Json list = Json::array();
  const auto drm = r.at("/sys/class/drm");
  for (const auto& entry : sorted_entries(drm)) {
    const auto dash = entry.find('-');
    // Connector entries are "cardN-<name>" with status "connected"; the bare card entries have no
    // dash and are skipped.
    if (dash == std::string::npos || dash + 1 == entry.size() ||
        !numbered(entry.substr(0, dash), "card") || r.line(drm / entry / "status") != "connected")
      continue;
    // EDID is read with a 32768-byte cap; unreadable or unparsable data leaves name and size null.
    const auto edid_bytes = fs::read_file(drm / entry / "edid", 32768);
    const auto edid = edid_bytes ? parse_edid(*edid_bytes) : std::nullopt;
    Json item = {{"nome", nullptr}, {"tam", nullptr}, {"res", nullptr}, {"hz", nullptr}};
    if (edid) {
      // The EDID monitor name, else the trimmed manufacturer code.
      item["nome"] = text_or_null(edid->name ? edid->name : trimmed(edid->maker_code));
      item["tam"] = text_or_null(monitor_inches(edid->width_cm, edid->height_cm));
    }
    // sysfs lists the preferred mode first; the mode in use needs a DRM
    // master, so the preferred one stands in for it.
    const auto modes = r.line(drm / entry / "modes");
    auto size = modes ? mode_size(*modes) : std::nullopt;
    // Without a modes list, the EDID preferred timing gives the resolution.
    if (!size && edid && edid->preferred_width > 0)
      size = {edid->preferred_width, edid->preferred_height};
    if (size) {
      item["res"] = std::to_string(size->first) + "x" + std::to_string(size->second);
      // A refresh rate is shown only when the resolution equals the EDID preferred mode, since
      // only that mode's rate is known; it must round above 1.
      if (edid && edid->preferred_width == size->first && edid->preferred_height == size->second) {
        const double hz = text::round_half_even(edid->preferred_hz);
        if (hz > 1) item["hz"] = std::to_string(static_cast<long long>(hz)) + " Hz";
      }
    }
    list.push_back(std::move(item));
  }
  return list;
}

// --- network -------------------------------------------------------------------

Json network_list(const Reader& r, PciIds& ids) {
  Json list = Json::array();
  const auto net = r.at("/sys/class/net");
  for (const auto& name : sorted_entries(net)) {
    const auto dir = net / name;
    // Physical adapters have a device behind them; bridges, tunnels and
    // loopback do not.
    if (!present(dir / "device") || r.line(dir / "operstate") != "up") continue;
    std::optional<std::string> description = pci_name(dir / "device", ids);
    if (!description) {
      // USB adapters: the USB device above the interface names itself.
      const auto usb = dir / "device" / "..";
      const auto maker = r.line(usb / "manufacturer");
      const auto product = r.line(usb / "product");
      if (product) description = trimmed((maker ? *maker + " " : std::string()) + *product);
    }
    // Wireless if the kernel exposes wireless or phy80211 under the interface, or the interface
    // name or description has a Wi-Fi word.
    const bool wireless =
        present(dir / "wireless") || present(dir / "phy80211") || wifi_word(name) ||
        (description &&
         (wifi_word(*description) || contains_any_icase(*description, {"Wireless", "802.11"})));
    // The speed file is in Mb/s; missing, zero or negative values give null. 1000 becomes 1e9 bps
    // and "1 Gbps".
    const auto mbps = r.integer(dir / "speed");
    list.push_back(
        {{"nome", text_or_null(description)},
         {"tipo", wireless ? "Wi-Fi" : "Cabo"},
         {"vel", mbps && *mbps > 0 ? Json(link_speed_text(static_cast<double>(*mbps) * 1e6))
                                   : Json(nullptr)}});
  }
  return list;
}

// --- operating system ------------------------------------------------------------

std::optional<std::string> os_release_value(const std::string& text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // Only lines that start exactly with the key and an equals sign match; the first such line
    // wins.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != '=')
      continue;
    std::string_view value = line.substr(key.size() + 1);
    std::string out;
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
      const char quote = value.front();
      for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        // Inside double quotes a backslash takes the next character as it is; single quotes take
        // everything up to the closing quote. An unclosed quote runs to the line's end.
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
      }
    } else {
      out = value;
    }
    // Surrounding white space is trimmed; an empty value gives nothing.
    return trimmed(out);
  }
  return std::nullopt;
}

void operating_system(const Reader& r, Json& out) {
  auto release = fs::read_file(r.at("/etc/os-release"));
  // /etc/os-release first, /usr/lib/os-release when the first is missing, as the os-release
  // convention orders them.
  if (!release) release = fs::read_file(r.at("/usr/lib/os-release"));
  if (release) {
    auto pretty = os_release_value(*release, "PRETTY_NAME");
    // PRETTY_NAME, else NAME, goes into "windows"; with no os-release file the key is not written.
    if (!pretty) pretty = os_release_value(*release, "NAME");
    out["windows"] = text_or_null(pretty);
  }
  out["windowsBuild"] = text_or_null(r.text("/proc/sys/kernel/osrelease"));
  std::optional<std::string> installed;
  if (r.src.fs) {
    // The birth time of the root file system gives the install date, with time of day.
    if (const auto born = r.src.fs->birth_time("/")) installed = local_date(*born, true);
  }
  out["windowsData"] = text_or_null(installed);
  if (const auto uptime = r.text("/proc/uptime")) {
    char* end = nullptr;
    // The first number in /proc/uptime is seconds since boot; text that does not start with a
    // number leaves ligadoHa unset.
    const double seconds = std::strtod(uptime->c_str(), &end);
    if (end != uptime->c_str() && seconds >= 0) out["ligadoHa"] = uptime_text(seconds);
  }
}

}  // namespace

std::optional<VolumeSpace> SystemFileSystemFacts::space(const std::string& mount_point) const {
  // With a bound, the first call fixes one deadline that later calls share; each call gets the
  // time left but at least 100 ms, so a slow volume cannot hold up the whole list beyond that.
  if (space_bound_) {
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (!space_deadline_) space_deadline_ = now + *space_bound_;
    const auto left =
        std::max(milliseconds(100), duration_cast<milliseconds>(*space_deadline_ - now));
    struct statvfs info {};
    // A nonzero result from the bounded statvfs, whatever its cause, makes the size unknown.
    if (fs::statvfs_within(fs::under(root_, mount_point).c_str(), &info, left, statvfs_) != 0)
      return std::nullopt;
    const auto space = fs::file_system_space(info);
    return VolumeSpace{space.total, space.available};
  }
  // Without a bound the size is read directly, with no time limit.
  const auto space = fs::file_system_space(fs::under(root_, mount_point), statvfs_);
  if (!space) return std::nullopt;
  return VolumeSpace{space->total, space->available};
}

std::optional<std::time_t> SystemFileSystemFacts::birth_time(const std::string& path) const {
  struct statx st {};
  // statx asks for the birth time only; file systems that do not record it clear STATX_BTIME in
  // the mask.
  if (::statx(AT_FDCWD, fs::under(root_, path).c_str(), 0, STATX_BTIME, &st) != 0)
    return std::nullopt;
  // A missing bit, or zero or negative seconds, means no usable birth time.
  if ((st.stx_mask & STATX_BTIME) == 0 || st.stx_btime.tv_sec <= 0) return std::nullopt;
  return static_cast<std::time_t>(st.stx_btime.tv_sec);
}

std::optional<std::string> kernel_host_name(const std::filesystem::path& root) {
  const auto name = fs::read_line(fs::under(root, "/proc/sys/kernel/hostname"));
  return name ? trimmed(*name) : std::nullopt;
}

std::uint64_t total_memory(const std::filesystem::path& root) {
  // Reads at most 64 KiB; the kB figure after "MemTotal:" times 1024 gives bytes. A missing file
  // or line gives 0.
  const auto info = fs::read_file(fs::under(root, "/proc/meminfo"), 1u << 16);
  if (!info) return 0;
  const auto at = info->find("MemTotal:");
  if (at == std::string::npos) return 0;
  // strtoull skips the spaces after the colon; a number it cannot read gives 0.
  return std::strtoull(info->c_str() + at + 9, nullptr, 10) * 1024u;
}

Json collect(const Sources& sources) {
  const Reader r{sources};
  PciIds ids(sources.root);
  Json out = Json::object();
  // A computer name supplied in Sources wins over the kernel's host name.
  out["host"] =
      text_or_null(sources.computer_name ? sources.computer_name : kernel_host_name(sources.root));
  machine(r, out);
  processor(r, out);
  graphics(r, ids, out);
  memory(r, out);
  // Volumes are gathered once, before both lists that use them.
  const auto volumes = local_volumes(r);
  out["disco"] = disk_list(r, ids, volumes);
  out["volumes"] = volume_list(volumes);
  out["monitores"] = monitor_list(r);
  out["rede"] = network_list(r, ids);
  operating_system(r, out);
  return out;
}

}  // namespace kovatune::probes::inventory::linux_host
