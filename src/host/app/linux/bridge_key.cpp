/*
 * Draws the bridge key: 32 bytes from the kernel's random source, written as 64 lowercase hex
 * characters.
 */
#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "host/app/page_protocol.hpp"

namespace kovatune::host::app {

std::string draw_bridge_key() {
  unsigned char bytes[32];
  std::size_t filled = 0;
  // getrandom may fill less than asked or be interrupted, so the loop keeps going until every byte
  // is filled; any other error throws.
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High nibble first: a byte 0xA7 adds "a7".
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

}  // namespace kovatune::host::app
