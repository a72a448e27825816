// Request paths come from the web view: a page (or a link inside it) may ask
// for any path on the private origin. Every one must resolve to a table entry
// by the serving rules and be served without touching anything else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/text.hpp"
#include "host/app/assets/asset_server.hpp"

namespace {
using namespace std::string_view_literals;
namespace assets = kovatune::host::assets;

// A small table shaped like the real one (Brotli streams made by the brotli tool).
constexpr std::array<assets::EmbeddedAsset, 5> kTable{{
    {"index.html",
     "\x1f\x23\x00\xf8\x25\xdf\xe4\xe8\xf2\x90\x53\x84\x49\x0c\x80\xb9\xe8\xc8\x8b\x87\x02"sv, 36},
    {"a/Ab-9_xYz.js", "\x8f\x06\x80\x63\x6f\x6e\x73\x6f\x6c\x65\x2e\x6c\x6f\x67\x28\x31\x29\x03"sv,
     14},
    {"a/St_yle12.css",
     "\x0f\x07\x80\x62\x6f\x64\x79\x7b\x63\x6f\x6c\x6f\x72\x3a\x72\x65\x64\x7d\x03"sv, 15},
    {"a/Logo0000.png", "\x0f\x05\x80\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x78\x79\x7a\x03"sv, 11},
    {"docs/index.html",
     "\x1f\x23\x00\xf8\x25\xdf\xe4\xe8\xf2\x90\x53\x84\x49\x0c\x80\xb9\xe8\xc8\x8b\x87\x02"sv, 36},
}};

bool in_table(std::string_view key) {
  for (const auto& a : kTable) {
    if (a.path == key) return true;
  }
  return false;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The serving rules, restated independently of the server's code.
std::string reference(std::string_view request) {
  if (!request.empty() && request.back() == '/') request.remove_suffix(1);
  std::string decoded;
  for (std::size_t i = 0; i < request.size(); ++i) {
    if (request[i] == '%' && i + 2 < request.size() && hex(request[i + 1]) >= 0 &&
        hex(request[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(request[i + 1]) * 16 + hex(request[i + 2]));
      i += 2;
    } else {
      decoded += request[i];
    }
  }
  std::string path = kovatune::text::sanitize_utf8(decoded);
  if (path.empty()) return "index.html";
  if (path[0] == '/') path.erase(0, 1);
  for (const std::string& c : {path, path + ".html", path + "/index.html"}) {
    if (in_table(c)) return c;
  }
  return "index.html";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> key = assets::resolve(kTable, request);
  FUZZ_CHECK(key.has_value());
  FUZZ_CHECK(in_table(*key));
  FUZZ_CHECK(*key == reference(request));

  const auto served = assets::serve(kTable, request);
  FUZZ_CHECK(served.has_value());
  FUZZ_CHECK(served->path == *key);
  if (served->path.ends_with(".png")) FUZZ_CHECK(served->mime == "image/png");
  if (served->path.ends_with(".html")) FUZZ_CHECK(served->mime == "text/html");
  if (served->path.ends_with(".js")) FUZZ_CHECK(served->mime == "text/javascript");
  if (served->path.ends_with(".css")) FUZZ_CHECK(served->mime == "text/css");

  // The same bytes taken as a stored entry: a corrupt stream is refused,
  // never read past or answered with the wrong size.
  if (size >= 2) {
    const std::size_t declared = (data[0] << 8 | data[1]) % 4096;
    const assets::EmbeddedAsset bogus{"x.bin", request.substr(2), declared};
    if (const auto body = assets::decompress(bogus)) FUZZ_CHECK(body->size() == declared);
  }
  (void)assets::mime_type(request, request);
  return 0;
}
