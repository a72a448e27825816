#pragma once
// The page's files as the build stores them in the executable: each one
// Brotli-compressed, keyed by its path below the page's root without the
// leading "/" ("index.html", "a/index-1a2b3c4d.js").
#include <cstddef>
#include <span>
#include <string_view>

namespace kovatune::host::assets {

struct EmbeddedAsset {
  std::string_view path;
  std::string_view brotli;  // stored bytes
  std::size_t size = 0;     // bytes once decoded
};

using AssetTable = std::span<const EmbeddedAsset>;

// The table generated from the built page (tools/embed_assets). Read-only and
// alive for the whole process.
AssetTable embedded_table();

}  // namespace kovatune::host::assets
