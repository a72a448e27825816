#pragma once
// Names of PCI vendors and devices from the hwdata pci.ids list.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
  // The list is large (1.3 MB) and only a few names are looked up, so it is
  // mapped rather than read.
  class Mapping {
   public:
    Mapping() = default;
    explicit Mapping(const std::filesystem::path& path);
    ~Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }
    bool valid() const { return data_ != nullptr; }

   private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
  };

  std::optional<std::string_view> text();
  std::size_t vendor_line(std::uint32_t vendor_id);
  std::filesystem::path root_;
  std::optional<Mapping> mapping_;
  std::map<std::uint32_t, std::size_t> vendor_lines_;
};

// "Advanced Micro Devices, Inc. [AMD/ATI]" -> "AMD", "Realtek Semiconductor Co., Ltd." ->
// "Realtek".
std::string short_vendor_name(const std::string& vendor);

}  // namespace kovatune::probes::inventory::linux_host
