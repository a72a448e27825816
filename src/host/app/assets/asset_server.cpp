/*
 * Turns a request path into one embedded page file. resolve percent-decodes the path and picks the
 * first table key that exists among a few candidates, decompress inflates that entry's Brotli
 * bytes into a buffer of the recorded size, and mime_type labels the body by its leading bytes
 * before its extension. serve chains the three for the scheme handler, and each lookup is a linear
 * scan of the table.
 */
#include "host/app/assets/asset_server.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/text.hpp"

namespace kovatune::host::assets {
namespace {

// Linear scan with an exact byte comparison of keys; the first equal entry wins.
const EmbeddedAsset* find(AssetTable table, std::string_view path) {
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const EmbeddedAsset& a) { return a.path == path; });
  return it == table.end() ? nullptr : &*it;
}

// False when the content is too short to hold the magic at offset `at`.
bool starts_with_bytes(std::string_view content, std::string_view magic, std::size_t at = 0) {
  return content.size() >= at + magic.size() && content.substr(at, magic.size()) == magic;
}

// Binary formats only: text formats carry no reliable signature, and a
// stylesheet that happens to begin with "<" must still be served as CSS.
std::optional<std::string_view> mime_by_signature(std::string_view c) {
  using namespace std::string_view_literals;
  // The sv literals keep embedded NUL bytes as part of the magic instead of ending the string
  // there.
  if (starts_with_bytes(c, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(c, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with_bytes(c, "GIF87a"sv) || starts_with_bytes(c, "GIF89a"sv)) return "image/gif";
  // WebP files are RIFF containers: four size bytes follow RIFF, so WEBP sits at offset 8.
  if (starts_with_bytes(c, "RIFF"sv) && starts_with_bytes(c, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(c, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (starts_with_bytes(c, "wOFF"sv)) return "font/woff";
  if (starts_with_bytes(c, "wOF2"sv)) return "font/woff2";
  // Split in two so that the hex escape does not absorb the following 'a' as a further hex digit.
  if (starts_with_bytes(c,
                        "\x00"
                        "asm"sv))
    return "application/wasm";
  return std::nullopt;
}

// The extension is taken after the last dot of the last path segment and lowercased: "a/Logo.PNG"
// gives image/png, while "a.b/readme" has no dot in its name and gives application/octet-stream.
std::string_view mime_by_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
  }};
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%": "%41" gives 'A', while "%4" at the end or "%zz" stays as
    // it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = text::hex_value(text[i + 1]);
      const int lo = text::hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // The decoded byte may be NUL or part of invalid UTF-8, which is why resolve sanitizes the
        // result.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> resolve(AssetTable table, std::string_view request_path) {
  // "/docs/" becomes "/docs" and then "docs", tried as "docs", "docs.html", "docs/index.html" and
  // finally "index.html".
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = text::sanitize_utf8(percent_decode(request_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // The final "index.html" makes any unknown path fall back to the page itself.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (find(table, candidate) != nullptr) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  // The buffer is sized to the recorded length; decoded carries that capacity in and the written
  // count out, and any other count rejects the entry.
  std::string out(asset.size, '\0');
  std::size_t decoded = out.size();
  // The one-shot decoder needs a non-null output pointer even for 0 bytes.
  char empty = 0;
  auto* dst = reinterpret_cast<std::uint8_t*>(out.empty() ? &empty : out.data());
  const auto result = BrotliDecoderDecompress(
      asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &decoded,
      dst);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  return out;
}

std::string mime_type(std::string_view path, std::string_view content) {
  // The signature wins over the extension: a ".css" entry whose bytes begin with the PNG magic is
  // served as image/png.
  if (const auto by_signature = mime_by_signature(content)) return std::string(*by_signature);
  return std::string(mime_by_extension(path));
}

std::optional<ServedAsset> serve(AssetTable table, std::string_view request_path) {
  auto key = resolve(table, request_path);
  if (!key) return std::nullopt;
  // Never null here, since resolve returned only a key it had found in the same table.
  const EmbeddedAsset* asset = find(table, *key);
  auto body = decompress(*asset);
  if (!body) return std::nullopt;
  ServedAsset served;
  served.mime = mime_type(*key, *body);
  served.path = std::move(*key);
  served.body = std::move(*body);
  return served;
}

}  // namespace kovatune::host::assets
