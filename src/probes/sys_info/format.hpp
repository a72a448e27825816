#pragma once
// Display formats of the hardware inventory. They reproduce what the Windows
// inventory script prints, so every platform shows the same texts: one
// decimal with a dot, "GB"/"TB" with 1 GB = 2^30 bytes, "GHz", day/month/year.
// Where the script rounds with [math]::Round the helpers round halves to even.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovatune::probes::inventory {

inline constexpr double kGiB = 1073741824.0;
inline constexpr double kTiB = 1099511627776.0;

// "{0:0.0}" as Windows PowerShell formats a double (15 significant digits,
// then one decimal with halves away from zero), with a dot.
std::string n1(double value);

// Clock in MHz as "3.6 GHz"; nothing when 0 or less.
std::optional<std::string> ghz(double mhz);

// Byte count as "1.0 TB" from 1 TB up, else whole "N GB" (halves to even);
// nothing when 0 or less.
std::optional<std::string> size_text(double bytes);

// Text trimmed of white space; nothing when that leaves it empty.
std::optional<std::string> trimmed(std::string_view text);

// Runs of white space made one space, trimmed.
std::string collapse_spaces(std::string_view text);

// The motherboard maker's short form (MSI, ASUS, Gigabyte, ASRock).
std::string short_board_maker(const std::string& maker);

// The memory channel a module sits on, from its bank label and locator.
std::optional<std::string> module_channel(std::string_view bank_label,
                                          std::string_view device_locator);

// "Single Channel", "Dual Channel" or "Quad Channel" for n modules on c channels.
std::string channel_text(std::size_t modules, std::size_t channels);

// Module sizes in whole GB grouped in order of first appearance: "2x 8 GB + 1x 16 GB".
std::string module_groups(const std::vector<std::int64_t>& sizes_gb);

// Time since boot: "1d 2h" with at least one day, else "3h 12min".
std::string uptime_text(double seconds);

// Screen diagonal from the image size in centimetres: "24 pol."; nothing when 0.
std::optional<std::string> monitor_inches(double width_cm, double height_cm);

// 100 * (1 - free / total), halves to even; total must be above 0.
int use_percent(double free, double total);

// Local time with the script's patterns "dd/MM/yyyy" or "dd/MM/yyyy HH:mm".
std::string local_date(std::time_t when, bool with_time);

// Link speed in bits per second the way Windows prints it: "1 Gbps", "100 Mbps".
std::string link_speed_text(double bits_per_second);

}  // namespace kovatune::probes::inventory
