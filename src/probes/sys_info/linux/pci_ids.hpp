#pragma once
// Names of PCI vendors and devices from the hwdata pci.ids list.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovatune::probes::inventory::linux_host {

class PciIds {
 public:
  explicit PciIds(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> vendor(std::uint32_t vendor_id);
  std::optional<std::string> device(std::uint32_t vendor_id, std::uint32_t device_id);
  // "NVIDIA GeForce RTX 3060", "Intel Ethernet Connection I219-V": the
  // vendor's short name and the device's marketing name.
  std::optional<std::string> display_name(std::uint32_t vendor_id, std::uint32_t device_id);

 private:
  const std::string* text();
  std::filesystem::path root_;
  std::optional<std::string> text_;
  bool loaded_ = false;
};

// "Advanced Micro Devices, Inc. [AMD/ATI]" -> "AMD", "Realtek Semiconductor Co., Ltd." ->
// "Realtek".
std::string short_vendor_name(const std::string& vendor);

}  // namespace kovatune::probes::inventory::linux_host
