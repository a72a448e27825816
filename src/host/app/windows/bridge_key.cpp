// bcrypt.h needs the base types of windows.h first, so no reordering here.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <system_error>

#include "host/app/page_protocol.hpp"

namespace kovatune::host::app {

std::string draw_bridge_key() {
  unsigned char bytes[32];
  const LONG status =
      BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status < 0) {
    throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

}  // namespace kovatune::host::app
