/*
 * Converts statvfs answers into byte counts. The path overload calls `call` and gives nullopt when
 * it fails; the other multiplies the block counts by the fragment size.
 */
#include "common/file_system_space.hpp"

namespace kovatune::fs {

std::optional<FileSystemSpace> file_system_space(const std::filesystem::path& path,
                                                 StatvfsCall call) {
  struct statvfs info {};
  if (call(path.c_str(), &info) != 0) return std::nullopt;
  return file_system_space(info);
}

FileSystemSpace file_system_space(const struct statvfs& info) {
  // For example, 1000 available blocks of 4096 bytes give 4096000 bytes.
  const auto unit = static_cast<std::uint64_t>(info.f_frsize);
  return FileSystemSpace{static_cast<std::uint64_t>(info.f_blocks) * unit,
                         static_cast<std::uint64_t>(info.f_bavail) * unit};
}

}  // namespace kovatune::fs
