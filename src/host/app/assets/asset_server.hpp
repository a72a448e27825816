#pragma once
// Serving rules of the private origin: every request is answered from the
// embedded table, never from disk or network.
#include <optional>
#include <string>
#include <string_view>

#include "host/app/assets/asset_table.hpp"

namespace kovatune::host::assets {

struct ServedAsset {
  std::string path;  // the table entry that answered
  std::string mime;
  std::string body;
};

// Request path (as it appears in the URI, still percent-encoded) to the table
// key that answers it: one trailing "/" removed, percent-decoded with invalid
// UTF-8 replaced, "" meaning "index.html", leading "/" dropped, then the
// path itself, path + ".html", path + "/index.html" and finally "index.html".
// nullopt only when the table has no page at all.
std::optional<std::string> resolve(AssetTable table, std::string_view request_path);

// Decodes one stored entry; nullopt when the stored bytes are not a Brotli
// stream of the recorded size.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

// MIME type by the content's signature first, the file extension second.
std::string mime_type(std::string_view path, std::string_view content);

// Percent-decodes; "%" not followed by two hex digits stays as it is. The
// result may hold any bytes.
std::string percent_decode(std::string_view text);

// Everything above in one step, as the scheme handler needs it.
std::optional<ServedAsset> serve(AssetTable table, std::string_view request_path);

}  // namespace kovatune::host::assets
