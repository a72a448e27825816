#pragma once
// The space of a mounted file system as its user sees it (Linux). The
// inventory's volumes and the live disk card both read it here, so the two
// never disagree about how much is free.
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kovatune::fs {

// Fills a struct statvfs for a path: ::statvfs, or a stand-in in tests.
using StatvfsCall = int (*)(const char* path, struct statvfs* out);

struct FileSystemSpace {
  std::uint64_t total = 0;      // bytes: the file system's size, df's "Size"
  std::uint64_t available = 0;  // bytes an ordinary user can still write, df's "Avail"
};

// Blocks the file system keeps for root (ext4 reserves 5 % by default) are
// not free space to the user, who can never write them, so they count as
// used: total - available is what the user cannot write. nullopt when the
// call fails.
std::optional<FileSystemSpace> file_system_space(const std::filesystem::path& path,
                                                 StatvfsCall call = ::statvfs);
// The same from an answer already had.
FileSystemSpace file_system_space(const struct statvfs& info);

}  // namespace kovatune::fs
