// The Linux collector against small fixture trees: a desktop with NVMe and
// SATA disks and one EDID monitor, a notebook with battery and Wi-Fi, and a
// bare virtual machine like the build machine.
#include "probes/sys_info/linux/collector.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "../support/fixture_tree.hpp"
#include "probes/sys_info/linux/firmware.hpp"
#include "probes/sys_info/linux/pci_ids.hpp"

using kovatune::Json;
namespace linux_host = kovatune::probes::inventory::linux_host;
namespace stdfs = std::filesystem;

namespace {

// Bytes in a GiB (2^30), used to size the fake volumes.
constexpr std::uint64_t kGiB = 1073741824ull;

// The shared tree with chaining, and links that create their target folder
// the way sysfs always has one.
class Tree {
 public:
  const stdfs::path& root() const { return tree_.root(); }
  // Each builder returns the tree so that fixture steps can be chained.
  Tree& file(const std::string& path, std::string_view content) {
    tree_.write(path, content);
    return *this;
  }
  Tree& dir(const std::string& path) {
    tree_.mkdir(path);
    return *this;
  }
  Tree& link(const std::string& path, const std::string& target) {
    // The target is resolved against the link's own folder and created first. A link such as
    // card0/device therefore ends in a real folder, where later file() calls can add vendor and
    // device files, and reads through it never meet a dangling link.
    stdfs::create_directories(tree_.path(path).parent_path() / target);
    tree_.symlink(target, path);
    return *this;
  }

 private:
  kovatune::testing::FixtureTree tree_;
};

// Answers the volume and birth-time queries from fixed fields instead of the host.
class FakeFacts final : public linux_host::FileSystemFacts {
 public:
  // Keyed by mount point as the collector asks for it, so the escaped \040 from mountinfo is
  // already a space here. A mount point with no entry answers nullopt.
  std::map<std::string, linux_host::VolumeSpace> spaces;
  std::optional<std::time_t> born;
  std::optional<linux_host::VolumeSpace> space(const std::string& mount_point) const override {
    const auto it = spaces.find(mount_point);
    if (it == spaces.end()) return std::nullopt;
    return it->second;
  }
  // The same birth time answers for every path; left unset, it gives nullopt.
  std::optional<std::time_t> birth_time(const std::string&) const override { return born; }
};

// A small list in pci.ids layout: vendor lines start with four hex digits and two spaces, device
// lines with one tab and subsystem lines with two tabs, and lines starting with '#' are comments.
const char* const kPciIds =
    "# fixture\n"
    "10de  NVIDIA Corporation\n"
    "\t2504  GA106 [GeForce RTX 3060 Lite Hash Rate]\n"
    "\t\t1458 4096  GeForce RTX 3060 Gaming OC\n"
    "144d  Samsung Electronics Co Ltd\n"
    "\ta808  NVMe SSD Controller SM981/PM981/PM983\n"
    "1af4  Red Hat, Inc.\n"
    "\t1041  Virtio 1.0 network device\n"
    "\t1042  Virtio 1.0 block device\n"
    "8086  Intel Corporation\n"
    "\t15b8  Ethernet Connection (2) I219-V\n"
    "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
    "\t9a49  TigerLake-LP GT2 [Iris Xe Graphics]\n"
    "\ta0f0  Wi-Fi 6 AX201\n";

// Builds a 128-byte EDID base block holding the fixed 8-byte header, the packed maker code, the
// screen size in centimetres, one detailed timing and, when a name is given, a monitor-name
// descriptor.
std::string edid(const char* maker, int width_cm, int height_cm, const char* name) {
  std::string b(128, '\0');
  const char header[] = {0, '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', '\xFF', 0};
  b.replace(0, 8, header, 8);
  // Subtracting '@' maps each letter to 1..26, and each letter takes five bits, first letter
  // highest. For "DEL" that is (4<<10)|(5<<5)|12 = 0x10AC, stored big-endian as 0x10, 0xAC.
  const unsigned code = ((maker[0] - '@') << 10) | ((maker[1] - '@') << 5) | (maker[2] - '@');
  b[8] = static_cast<char>(code >> 8);
  b[9] = static_cast<char>(code & 0xFF);
  // The size gives the diagonal: 53 x 30 cm is about 60.9 cm, or 24 inches, and 34 x 19 cm is
  // about 39 cm, or 15 inches, as the expected monitors show.
  b[21] = static_cast<char>(width_cm);
  b[22] = static_cast<char>(height_cm);
  // 1920x1080, 148.5 MHz over 2200 x 1125: 60 Hz.
  const unsigned char timing[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40};
  // The first detailed timing descriptor starts at byte 54.
  for (std::size_t i = 0; i < sizeof timing; ++i) b[54 + i] = static_cast<char>(timing[i]);
  // The second descriptor starts at byte 72; its first three bytes stay zero to mark a display
  // descriptor, and tag 0xFC at byte 3 makes it a monitor name. The 13 text bytes from offset 5
  // end in a newline and are padded with spaces. Without a name, the expected monitor is called by
  // its maker code.
  if (name) {
    b[72 + 3] = '\xFC';
    std::string text = std::string(name) + "\n";
    text.resize(13, ' ');
    b.replace(72 + 5, 13, text);
  }
  return b;
}

// Builds one SMBIOS type 17 memory device with formatted length 0x22. Size in MB, speed and
// configured speed are 16-bit little-endian fields, the locator and bank are string indexes 1 and
// 2, and one byte gives the memory type. The two strings follow, each NUL-terminated, and one more
// NUL closes the string set.
std::string memory_device(unsigned size_mb, const char* locator, const char* bank, int type,
                          int speed, int configured) {
  std::string s(0x22, '\0');
  s[0] = 17;
  s[1] = 0x22;
  s[0x0C] = static_cast<char>(size_mb & 0xFF);
  s[0x0D] = static_cast<char>(size_mb >> 8);
  s[0x10] = 1;
  s[0x11] = 2;
  // Type 26 is DDR4 in SMBIOS, the ramTipo the desktop expects.
  s[0x12] = static_cast<char>(type);
  s[0x15] = static_cast<char>(speed & 0xFF);
  s[0x16] = static_cast<char>(speed >> 8);
  s[0x20] = static_cast<char>(configured & 0xFF);
  s[0x21] = static_cast<char>(configured >> 8);
  s += locator;
  s += '\0';
  s += bank;
  s += '\0';
  s += '\0';
  return s;
}

// Lays out a type 16 array with no strings (its empty string set is two NULs), then three type 17
// devices whose middle one has size 0, then the type 127 end-of-table marker. The two 8192 MB
// devices sit in banks A and B; the desktop expects "2x 8 GB" and Dual Channel from them, and the
// decoder test expects the empty slot to be dropped.
std::string smbios_table() {
  std::string t;
  t += std::string("\x10\x04\x00\x00", 4) + std::string(2, '\0');  // a memory array without strings
  t += memory_device(8192, "DIMM 1", "P0 CHANNEL A", 26, 3200, 3000);
  t += memory_device(0, "DIMM 0", "P0 CHANNEL A", 2, 0, 0);  // empty slot
  t += memory_device(8192, "DIMM 1", "P0 CHANNEL B", 26, 3200, 3000);
  t += std::string("\x7F\x04\xFF\xFF", 4) + std::string(2, '\0');
  return t;
}

// Fills the tree for kDesktop with values that test clean-up and selection. These include padded
// and doubled spaces, a board vendor that gets shortened and a BIOS date whose day and month are
// swapped. There are also two GPUs, pseudo block devices and mounts that belong to no disk.
void desktop(Tree& t, FakeFacts& facts) {
  t.file("/proc/sys/kernel/hostname", "desk01\n")
      .file("/sys/class/dmi/id/board_vendor", "ASUSTeK COMPUTER INC.\n")
      .file("/sys/class/dmi/id/board_name", "PRIME B450M-A\n")
      .file("/sys/class/dmi/id/bios_vendor", "American Megatrends Inc.\n")
      .file("/sys/class/dmi/id/bios_version", "3002\n")
      .file("/sys/class/dmi/id/bios_date", "03/11/2021\n")
      .file("/sys/class/dmi/id/chassis_type", "3\n")
      .file("/usr/share/misc/pci.ids", kPciIds);
  std::string cpuinfo;
  // The "cpu cores" lines and the core ids 0, 0, 1, 1 agree on 2 cores, with 4 threads. The
  // current frequencies of 3000000 to 3999999 kHz average 3499999.5 kHz, which matches the
  // expected 3.5 GHz, not the 2200 MHz in cpuinfo. A cpuinfo_max_freq of 3600000 kHz gives the 3.6
  // GHz base.
  for (int i = 0; i < 4; ++i) {
    cpuinfo +=
        "processor\t: " + std::to_string(i) +
        "\nmodel name\t: AMD Ryzen 5 3600  6-Core Processor   \nphysical id\t: 0\ncore id\t\t: " +
        std::to_string(i / 2) + "\ncpu cores\t: 2\ncpu MHz\t\t: 2200.000\n\n";
    t.file("/sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/scaling_cur_freq",
           std::to_string(3000000 + i * 333333) + "\n");
  }
  t.file("/proc/cpuinfo", cpuinfo)
      .file("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3600000\n");

  // Integrated graphics first, the NVIDIA card second: the NVIDIA one is chosen.
  const std::string igpu = "/sys/devices/pci0000:00/0000:00:02.0";
  const std::string dgpu = "/sys/devices/pci0000:00/0000:00:03.1/0000:07:00.0";
  t.file(igpu + "/vendor", "0x8086\n").file(igpu + "/device", "0x3e92\n");
  t.file(dgpu + "/vendor", "0x10de\n").file(dgpu + "/device", "0x2504\n");
  t.link("/sys/class/drm/card0/device", "../../../devices/pci0000:00/0000:00:02.0");
  t.link("/sys/class/drm/card1/device", "../../../devices/pci0000:00/0000:00:03.1/0000:07:00.0");
  // The last part of the driver link's target names the driver, and the module's version file
  // supplies its version. Together they form the expected gpuDriver and gpuSoftware.
  t.link(dgpu + "/driver", "../../../../bus/pci/drivers/nvidia");
  t.file("/sys/module/nvidia/version", "550.54.14\n");
  // Only the connected connector yields a monitor. Its first listed mode is the expected
  // resolution, and the timing gives 60 Hz.
  t.file("/sys/class/drm/card1-DP-1/status", "connected\n")
      .file("/sys/class/drm/card1-DP-1/edid", edid("DEL", 53, 30, "DELL P2419H"))
      .file("/sys/class/drm/card1-DP-1/modes", "1920x1080\n1280x720\n")
      .file("/sys/class/drm/card1-HDMI-A-1/status", "disconnected\n");

  // 16315000 kB is about 15.56 GiB and shows as 16 GB; the MemFree line plays no part in the
  // answer.
  t.file("/proc/meminfo", "MemTotal:       16315000 kB\nMemFree: 1 kB\n")
      .file("/sys/firmware/dmi/tables/DMI", smbios_table());

  const std::string nvme = "/sys/devices/pci0000:00/0000:00:01.1/0000:01:00.0/nvme/nvme0";
  // Size files count 512-byte sectors: 976773168 sectors is about 465.8 GiB, shown as 466 GB, and
  // 3907029168 is about 1863 GiB, shown as 1.8 TB. The disk's device link leads one folder up for
  // NVMe and two for SATA, to the folder holding the model, whose trailing spaces are trimmed.
  t.link("/sys/block/nvme0n1",
         "../devices/pci0000:00/0000:00:01.1/0000:01:00.0/nvme/nvme0/nvme0n1");
  t.file(nvme + "/model", "Samsung SSD 970 EVO Plus 500GB          \n");
  t.link(nvme + "/nvme0n1/device", "..");
  t.file(nvme + "/nvme0n1/size", "976773168\n")
      .file(nvme + "/nvme0n1/dev", "259:0\n")
      .file(nvme + "/nvme0n1/queue/rotational", "0\n")
      .file(nvme + "/nvme0n1/nvme0n1p1/partition", "1\n")
      .file(nvme + "/nvme0n1/nvme0n1p1/dev", "259:1\n")
      .file(nvme + "/nvme0n1/nvme0n1p2/partition", "2\n")
      .file(nvme + "/nvme0n1/nvme0n1p2/dev", "259:2\n");
  const std::string sata = "/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";
  t.link("/sys/block/sda",
         "../devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sda");
  t.file(sata + "/model", "ST2000DM008-2FR1\n");
  t.link(sata + "/block/sda/device", "../..");
  // Rotational 1 makes this disk HD, while 0 made the NVMe one an SSD.
  t.file(sata + "/block/sda/size", "3907029168\n")
      .file(sata + "/block/sda/dev", "8:0\n")
      .file(sata + "/block/sda/queue/rotational", "1\n")
      .file(sata + "/block/sda/sda1/partition", "1\n")
      .file(sata + "/block/sda/sda1/dev", "8:1\n");
  // The loop and zram devices have sizes but no device link, and the expected disk list leaves
  // them out.
  t.file("/sys/block/loop0/size", "100\n").file("/sys/block/zram0/size", "100\n");
  // mountinfo fields run: id, parent, major:minor, root within the file system, mount point,
  // options, optional fields, a '-' separator, type and source. The major:minor values tie mounts
  // to the partitions' dev files, and \040 is an escaped space. /proc and the squashfs loop mount
  // are not disks. /srv mounts the /home subtree of the root partition, and the disk's expected
  // letters leave it out.
  t.file("/proc/self/mountinfo",
         "21 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
         "22 21 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw\n"
         "23 21 8:1 / /mnt/dados\\040hd rw,relatime - ext4 /dev/sda1 rw\n"
         "24 21 0:5 / /proc rw - proc proc rw\n"
         "25 21 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
         "26 21 259:2 /home /srv rw - ext4 /dev/nvme0n1p2 rw\n");
  // Used percentage is (total - free) / total: 300 of 400 GiB gives 75, and 0.25 of 0.5 GiB gives
  // 50, while 0.5 and 0.25 GiB both show as 0 GB.
  facts.spaces["/"] = {400 * kGiB, 100 * kGiB};
  facts.spaces["/boot/efi"] = {kGiB / 2, kGiB / 4};
  facts.spaces["/mnt/dados hd"] = {1800 * kGiB, 900 * kGiB};

  t.file("/sys/devices/pci0000:00/0000:00:1f.6/vendor", "0x8086\n")
      .file("/sys/devices/pci0000:00/0000:00:1f.6/device", "0x15b8\n");
  // The wired adapter is named from its PCI ids, and 1000 Mb/s shows as 1 Gbps. lo and docker0
  // have no device link and are not in the expected list.
  t.link("/sys/class/net/enp5s0/device", "../../../devices/pci0000:00/0000:00:1f.6");
  t.file("/sys/class/net/enp5s0/operstate", "up\n").file("/sys/class/net/enp5s0/speed", "1000\n");
  t.file("/sys/class/net/lo/operstate", "unknown\n")
      .file("/sys/class/net/docker0/operstate", "up\n");

  // PRETTY_NAME wins over NAME, the kernel release becomes windowsBuild, and 93900.5 s of uptime
  // (26 h 5 min) shows as 1d 2h. The birth time appears in windowsData, formatted in UTC.
  t.file("/etc/os-release", "NAME=\"Ubuntu\"\nPRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nID=ubuntu\n")
      .file("/proc/sys/kernel/osrelease", "6.8.0-45-generic\n")
      .file("/proc/uptime", "93900.50 1000.00\n");
  facts.born = 1700000000;
}

void notebook(Tree& t, FakeFacts& facts) {
  // The hostname file says note, but the expected host is the computer name passed to collect. The
  // board vendor placeholder is dropped rather than prefixed, and the BIOS version placeholder
  // becomes null. pci.ids lies under /usr/share/hwdata here and is still read.
  t.file("/proc/sys/kernel/hostname", "note\n")
      .file("/sys/class/dmi/id/board_vendor", "Default string\n")
      .file("/sys/class/dmi/id/board_name", "X15-KB\n")
      .file("/sys/class/dmi/id/bios_vendor", "INSYDE Corp.\n")
      .file("/sys/class/dmi/id/bios_version", "To be filled by O.E.M.\n")
      .file("/sys/class/dmi/id/bios_date", "05/17/2023\n")
      .file("/sys/class/dmi/id/chassis_type",
            "3\n")  // firmware says desktop; the battery says otherwise
      .file("/sys/class/power_supply/BAT0/type", "Battery\n")
      .file("/sys/class/power_supply/hid-mouse-battery/type", "Battery\n")
      .file("/sys/class/power_supply/hid-mouse-battery/scope", "Device\n")
      .file("/usr/share/hwdata/pci.ids", kPciIds);
  std::string cpuinfo;
  // With no core id lines and no cpufreq files, cores and threads are both 2. The expected 2.4 GHz
  // base and 1.8 GHz current match the model name's "@ 2.40GHz" and the cpu MHz field.
  for (int i = 0; i < 2; ++i) {
    cpuinfo += "processor\t: " + std::to_string(i) +
               "\nmodel name\t: 11th Gen Intel(R) Core(TM) i5-1135G7 @ 2.40GHz\nphysical id\t: "
               "0\ncpu cores\t: "
               "2\ncpu MHz\t\t: 1800.000\n\n";
  }
  t.file("/proc/cpuinfo", cpuinfo);
  t.file("/sys/devices/pci0000:00/0000:00:02.0/vendor", "0x8086\n")
      .file("/sys/devices/pci0000:00/0000:00:02.0/device", "0x9a49\n");
  t.link("/sys/class/drm/card0/device", "../../../devices/pci0000:00/0000:00:02.0");
  // With a driver link but no module version file, gpuDriver is the bare driver name and
  // gpuSoftware is absent.
  t.link("/sys/devices/pci0000:00/0000:00:02.0/driver", "../../../bus/pci/drivers/i915");
  t.file("/sys/class/drm/card0-eDP-1/status", "connected\n")
      .file("/sys/class/drm/card0-eDP-1/edid", edid("BOE", 34, 19, nullptr))
      .file("/sys/class/drm/card0-eDP-1/modes", "1920x1080\n");
  // 7969000 kB is about 7.6 GiB, shown as 8 GB.
  t.file("/proc/meminfo", "MemTotal:        7969000 kB\n");
  t.file("/sys/devices/pci0000:00/0000:00:14.3/vendor", "0x8086\n")
      .file("/sys/devices/pci0000:00/0000:00:14.3/device", "0xa0f0\n");
  t.link("/sys/class/net/wlp0s20f3/device", "../../../devices/pci0000:00/0000:00:14.3");
  // The wireless folder marks the adapter as Wi-Fi, and a speed of -1 gives a null vel.
  t.dir("/sys/class/net/wlp0s20f3/wireless");
  t.file("/sys/class/net/wlp0s20f3/operstate", "up\n")
      .file("/sys/class/net/wlp0s20f3/speed", "-1\n");
  // This adapter is down and its linked folder holds no PCI ids; the expected list leaves it out.
  t.link("/sys/class/net/enp0s31f6/device", "../../../devices/pci0000:00/0000:00:1f.6");
  t.file("/sys/class/net/enp0s31f6/operstate", "down\n");
  const std::string mmc = "/sys/devices/platform/mmc0/mmc_host/mmc0/mmc0:0001";
  // mmcblk0boot0 is also listed in /sys/block but is missing from the expected disks. The disk
  // name comes from the card's name file, and 244285440 sectors is about 116.5 GiB, shown as 116
  // GB.
  t.link("/sys/block/mmcblk0", "../devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0");
  t.link("/sys/block/mmcblk0boot0",
         "../devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0/mmcblk0boot0");
  t.file(mmc + "/name", "DA4128\n");
  t.link(mmc + "/block/mmcblk0/device", "../..");
  t.link(mmc + "/block/mmcblk0/mmcblk0boot0/device", "../../..");
  t.file(mmc + "/block/mmcblk0/size", "244285440\n")
      .file(mmc + "/block/mmcblk0/dev", "179:0\n")
      .file(mmc + "/block/mmcblk0/queue/rotational", "0\n")
      .file(mmc + "/block/mmcblk0/mmcblk0p2/partition", "2\n")
      .file(mmc + "/block/mmcblk0/mmcblk0p2/dev", "179:2\n")
      .file(mmc + "/block/mmcblk0/mmcblk0boot0/size", "8192\n");
  // btrfs reports an anonymous device number; the source names the partition.
  t.file("/proc/self/mountinfo", "30 1 0:31 /@ / rw - btrfs /dev/mmcblk0p2 rw\n");
  // 29 free of 116 GiB gives exactly 75 % used.
  facts.spaces["/"] = {116 * kGiB, 29 * kGiB};
  // The single quotes around NAME are stripped. With no osrelease file and no birth time,
  // windowsBuild and windowsData are null, and 11520 s of uptime is 3h 12min.
  t.file("/etc/os-release", "NAME='Fedora Linux'\n").file("/proc/uptime", "11520.00 0\n");
}

// A minimal VM with no DMI, GPU, display, cpufreq, SMBIOS or battery data: those keys are missing
// from its answer, and the type defaults to Desktop.
void bare_vm(Tree& t, FakeFacts& facts) {
  t.file("/proc/sys/kernel/hostname", "vm\n").file("/usr/share/misc/pci.ids", kPciIds);
  // Two processors with distinct core ids and no "cpu cores" line give 2 cores and 2 threads, and
  // 2096.024 MHz shows as 2.1 GHz for both base and current.
  t.file("/proc/cpuinfo",
         "processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2096.024\nphysical id\t: 0\ncore "
         "id\t\t: 0\n\n"
         "processor\t: 1\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2096.024\nphysical id\t: 0\ncore "
         "id\t\t: 1\n\n");
  // 24683500 kB is about 23.5 GiB, shown as 24 GB.
  t.file("/proc/meminfo", "MemTotal:       24683500 kB\n");
  const std::string pci = "/sys/devices/pci0000:00/0000:00:02.0";
  t.file(pci + "/vendor", "0x1af4\n").file(pci + "/device", "0x1042\n");
  // The virtio child carries its own ids with device 0x0002, but the expected disk name matches
  // the list entry for the PCI function's 1af4:1042.
  t.file(pci + "/virtio1/vendor", "0x1af4\n").file(pci + "/virtio1/device", "0x0002\n");
  t.link("/sys/block/vda", "../devices/pci0000:00/0000:00:02.0/virtio1/block/vda");
  t.link(pci + "/virtio1/block/vda/device", "../..");
  // 536870912 sectors of 512 bytes is exactly 256 GiB.
  t.file(pci + "/virtio1/block/vda/size", "536870912\n")
      .file(pci + "/virtio1/block/vda/dev", "254:0\n")
      .file(pci + "/virtio1/block/vda/queue/rotational",
            "1\n");  // virtio's default, not a spinning disk
  t.file("/sys/block/zram0/size", "0\n");
  // The tmpfs mount at /mnt/x is not a disk and is absent from the answer.
  t.file("/proc/self/mountinfo",
         "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
         "28 27 0:25 / /mnt/x ro - tmpfs tools ro\n");
  // 270553174016 bytes is about 251.97 GiB (252 GB) and 83851132928 about 78.09 GiB (78 GB), so
  // (total - free) / total is about 69.0 %.
  facts.spaces["/"] = {270553174016ull, 83851132928ull};
  const std::string nic = "/sys/devices/pci0000:00/0000:00:03.0";
  t.file(nic + "/vendor", "0x1af4\n").file(nic + "/device", "0x1041\n");
  // eth0's device link ends in a virtio2 folder that Tree::link creates empty; the expected name
  // matches the ids of its PCI parent 03.0.
  t.link("/sys/class/net/eth0/device", "../../../devices/pci0000:00/0000:00:03.0/virtio2");
  t.file("/sys/class/net/eth0/operstate", "up\n").file("/sys/class/net/eth0/speed", "-1\n");
  // ifb0 has no device link and is down, and it is not in the expected list.
  t.file("/sys/class/net/ifb0/operstate", "down\n");
  // 582.59 s is 9 min 42.59 s and shows as 0h 9min, so the minutes are not rounded up.
  t.file("/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
      .file("/proc/sys/kernel/osrelease", "6.18.44\n")
      .file("/proc/uptime", "582.59 643.65\n");
}

// The answers are compared as whole objects, so a key written as null and a key left out are
// different answers. Each expected object therefore fixes which keys the collector writes, not
// only their values.
const Json kDesktop = Json::parse(R"json({
  "host": "desk01", "tipo": "Desktop", "placaMae": "ASUS PRIME B450M-A",
  "cpu": "AMD Ryzen 5 3600 6-Core Processor", "cpuBase": "3.6 GHz", "cpuNucleosN": 2, "cpuThreadsN": 4,
  "cpuAtual": "3.5 GHz",
  "gpu": "NVIDIA GeForce RTX 3060 Lite Hash Rate", "gpuDriver": "nvidia 550.54.14", "gpuDriverData": null,
  "gpuSoftware": "NVIDIA 550.54.14",
  "biosVersao": "3002", "biosData": "11/03/2021", "biosFab": "American Megatrends Inc.",
  "ramTotal": "16 GB", "ramMhz": "3000 MHz", "ramNominal": "3200 MHz", "ramTipo": "DDR4",
  "ramModulos": "2x 8 GB", "ramSlots": 2, "ramCanais": "Dual Channel",
  "disco": [
    {"nome": "Samsung SSD 970 EVO Plus 500GB", "tipo": "SSD", "bus": "NVMe", "tam": "466 GB",
     "letras": "/ /boot/efi", "livre": "100 GB", "usoPct": 75},
    {"nome": "ST2000DM008-2FR1", "tipo": "HD", "bus": "SATA", "tam": "1.8 TB",
     "letras": "/mnt/dados hd", "livre": "900 GB", "usoPct": 50}],
  "volumes": [
    {"letra": "/", "total": "400 GB", "livre": "100 GB", "usoPct": 75},
    {"letra": "/boot/efi", "total": "0 GB", "livre": "0 GB", "usoPct": 50},
    {"letra": "/mnt/dados hd", "total": "1.8 TB", "livre": "900 GB", "usoPct": 50}],
  "monitores": [{"nome": "DELL P2419H", "tam": "24 pol.", "res": "1920x1080", "hz": "60 Hz"}],
  "rede": [{"nome": "Intel Ethernet Connection (2) I219-V", "tipo": "Cabo", "vel": "1 Gbps"}],
  "windows": "Ubuntu 24.04.1 LTS", "windowsBuild": "6.8.0-45-generic", "windowsData": "14/11/2023 22:13",
  "ligadoHa": "1d 2h"
})json");

// Unlike kDesktop, it has no ramMhz, ramTipo, ramModulos, ramSlots or ramCanais, because this tree
// has no SMBIOS table, and it has no gpuSoftware.
const Json kNotebook = Json::parse(R"json({
  "host": "NOTE-PC", "tipo": "Notebook", "placaMae": "X15-KB",
  "cpu": "11th Gen Intel(R) Core(TM) i5-1135G7 @ 2.40GHz", "cpuBase": "2.4 GHz", "cpuNucleosN": 2,
  "cpuThreadsN": 2, "cpuAtual": "1.8 GHz",
  "gpu": "Intel Iris Xe Graphics", "gpuDriver": "i915", "gpuDriverData": null,
  "biosVersao": null, "biosData": "17/05/2023", "biosFab": "INSYDE Corp.",
  "ramTotal": "8 GB",
  "disco": [{"nome": "DA4128", "tipo": "SSD", "bus": null, "tam": "116 GB", "letras": "/", "livre": "29 GB",
             "usoPct": 75}],
  "volumes": [{"letra": "/", "total": "116 GB", "livre": "29 GB", "usoPct": 75}],
  "monitores": [{"nome": "BOE", "tam": "15 pol.", "res": "1920x1080", "hz": "60 Hz"}],
  "rede": [{"nome": "Intel Wi-Fi 6 AX201", "tipo": "Wi-Fi", "vel": null}],
  "windows": "Fedora Linux", "windowsBuild": null, "windowsData": null, "ligadoHa": "3h 12min"
})json");

// The disk's 256 GB is the block device size, while the volume's 252 GB is the file system total
// taken from the fake facts.
const Json kBareVm = Json::parse(R"json({
  "host": "vm", "tipo": "Desktop",
  "cpu": "AMD EPYC", "cpuBase": "2.1 GHz", "cpuNucleosN": 2, "cpuThreadsN": 2, "cpuAtual": "2.1 GHz",
  "ramTotal": "24 GB",
  "disco": [{"nome": "Red Hat Virtio 1.0 block device", "tipo": "SSD", "bus": null, "tam": "256 GB",
             "letras": "/", "livre": "78 GB", "usoPct": 69}],
  "volumes": [{"letra": "/", "total": "252 GB", "livre": "78 GB", "usoPct": 69}],
  "monitores": [],
  "rede": [{"nome": "Red Hat Virtio 1.0 network device", "tipo": "Cabo", "vel": null}],
  "windows": "Debian GNU/Linux 12 (bookworm)", "windowsBuild": "6.18.44", "windowsData": null,
  "ligadoHa": "0h 9min"
})json");

}  // namespace

// TZ is set to UTC and tzset applied so the birth time renders the same on any machine.
TEST(LinuxCollector, FixtureTrees) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    const char* name;
    void (*build)(Tree&, FakeFacts&);
    std::optional<std::string> computer_name;
    const Json& want;
  } cases[] = {
      {"desktop", desktop, std::nullopt, kDesktop},
      {"notebook", notebook, "NOTE-PC", kNotebook},
      {"bare VM", bare_vm, std::nullopt, kBareVm},
  };
  for (const auto& c : cases) {
    // Each case builds a fresh tree and facts, so no file from one fixture is seen by the next;
    // the folder is removed at the end of each pass.
    Tree tree;
    FakeFacts facts;
    c.build(tree, facts);
    // collect gets the fixture root, a pointer to the fake facts and an optional computer name. On
    // a mismatch, the whole answer is printed indented.
    const Json got = linux_host::collect({tree.root(), &facts, c.computer_name});
    EXPECT_EQ(got, c.want) << c.name << "\n got: " << got.dump(2);
  }
}

// With no files at all, only a null host, the Desktop default, the four empty lists and the two
// null Windows fields remain, and every other key is left out.
TEST(LinuxCollector, EmptyRootGivesOnlyNeutralValues) {
  Tree tree;
  FakeFacts facts;
  const Json got = linux_host::collect({tree.root(), &facts, std::nullopt});
  const Json want = {
      {"host", nullptr},          {"tipo", "Desktop"},          {"disco", Json::array()},
      {"volumes", Json::array()}, {"monitores", Json::array()}, {"rede", Json::array()},
      {"windowsBuild", nullptr},  {"windowsData", nullptr}};
  EXPECT_EQ(got, want) << got.dump(2);
}

TEST(LinuxFirmware, DecodersRejectShortOrForeignInput) {
  // 127 bytes is too short, and 128 bytes of 0x01 do not start with the EDID header.
  EXPECT_FALSE(linux_host::parse_edid(std::string(127, '\0')));
  EXPECT_FALSE(linux_host::parse_edid(std::string(128, '\x01')));
  // A single type byte has no room for a structure header and yields no modules.
  EXPECT_TRUE(linux_host::parse_smbios_memory("\x11").empty());
  // A structure whose length runs past the end stops the walk without reading it.
  EXPECT_TRUE(linux_host::parse_smbios_memory(std::string("\x11\x40\x00\x00", 4)).empty());
  // Of the three devices, the empty slot is dropped and the others keep table order. Capacity is
  // in bytes: 8192 MB is 8 GiB.
  const auto modules = linux_host::parse_smbios_memory(smbios_table());
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].capacity, 8 * kGiB);
  EXPECT_EQ(modules[1].bank_label, "P0 CHANNEL B");
}

// The cases expect a bracketed alias to be cut at its slash and a trailing corporate form such as
// "Corporation", ", Inc." or "Co., Ltd." to be dropped. A name without either stays whole.
TEST(LinuxPciIds, ShortVendorNames) {
  struct Case {
    const char* vendor;
    const char* want;
  } cases[] = {
      {"Advanced Micro Devices, Inc. [AMD/ATI]", "AMD"},
      {"Realtek Semiconductor Co., Ltd.", "Realtek"},
      {"NVIDIA Corporation", "NVIDIA"},
      {"Red Hat, Inc.", "Red Hat"},
      {"Qualcomm Atheros", "Qualcomm Atheros"},
  };
  for (const auto& c : cases) EXPECT_EQ(linux_host::short_vendor_name(c.vendor), c.want);
}

// Reads the machine's own list line by line and checks every vendor id against PciIds rooted at
// "/", so the parser must agree with the real file, not only with the fixture. The test is skipped
// where no list is installed.
TEST(LinuxPciIds, EveryVendorOfTheInstalledListIsFound) {
  const stdfs::path list = "/usr/share/misc/pci.ids";
  std::ifstream in(list);
  if (!in) GTEST_SKIP() << "no pci.ids on this machine";
  linux_host::PciIds ids("/");
  std::string line;
  int vendors = 0;
  while (std::getline(in, line)) {
    // Keeps vendor lines only: at least seven characters, no tab or '#' at the start, and two
    // spaces after the four-digit id.
    if (line.size() < 7 || line[0] == '\t' || line[0] == '#' || line[4] != ' ' || line[5] != ' ')
      continue;
    // A class line such as "C 00  name" also has spaces at positions 4 and 5 and would pass the
    // filter above, so the loop has to stop here.
    if (line.rfind("C ", 0) == 0) break;  // device classes follow the vendors
    const auto id = static_cast<std::uint32_t>(std::stoul(line.substr(0, 4), nullptr, 16));
    std::string name = line.substr(6);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // vendor() must return the full name with trailing spaces trimmed. The count check then
    // confirms that a real, full list was read.
    EXPECT_EQ(ids.vendor(id), name) << line;
    ++vendors;
  }
  EXPECT_GT(vendors, 1000);
  // display_name joins the shortened vendor name and the device name.
  EXPECT_EQ(ids.display_name(0x1af4, 0x1042), "Red Hat Virtio 1.0 block device");
  EXPECT_FALSE(ids.vendor(0xbeef).has_value());
}

TEST(LinuxCollector, MemoryTotalRoundsLikeTheScript) {
  struct Case {
    const char* mem_total;
    const char* want;
  } cases[] = {
      {"MemTotal:       15204352 kB\n", "14 GB"},  // exactly 14.5 GiB: halves to even
      {"MemTotal:       16252928 kB\n", "16 GB"},  // exactly 15.5 GiB: halves to even
      {"MemTotal:       16714301 kB\n", "16 GB"},  // 15.94 GiB
  };
  for (const auto& c : cases) {
    Tree tree;
    FakeFacts facts;
    tree.file("/proc/meminfo", c.mem_total);
    // value() gives an empty string when ramTotal is missing, so a missing key fails the
    // comparison instead of throwing.
    EXPECT_EQ(linux_host::collect({tree.root(), &facts, std::nullopt}).value("ramTotal", ""),
              c.want)
        << c.mem_total;
  }
}
