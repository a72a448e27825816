/*
 * Builds a small asset table of Brotli-compressed files the way the generator does, then checks
 * serve. It resolves a request path with one trailing slash removed, tries the ".html" and
 * "/index.html" fallbacks, and answers index.html when nothing else matches. It percent-decodes
 * the path, turning invalid UTF-8 into U+FFFD, decompresses the body, and picks the MIME type by
 * content signature before extension. percent_decode and mime_type are also tested alone.
 */
#include "host/app/assets/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace kovatune::host::assets {
namespace {

// The PNG signature bytes come first, so mime_type must answer image/png whatever the file's
// extension.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "fake image data";

// A small table built the way the generator builds the real one.
class AssetTableFixture {
 public:
  AssetTableFixture() {
    add("index.html", "<!doctype html><div id=\"root\"></div>");
    add("a/app-1a2b-c_d.js", "console.log('x')");
    add("a/style-00000000.css", "body{}");
    add("a/logo-abcdefgh.png", kPng);
    add("a/disguised.js", kPng);  // signature wins over the extension
    add("docs.html", "<p>docs</p>");
    add("guide/index.html", "<p>guide</p>");
    add("caf\xC3\xA9.txt", "accented");
    add("\xEF\xBF\xBD.txt", "replacement");
    add("empty.css", "");
  }
  // The entries hold views into this fixture's deques, so the fixture must outlive any use of the
  // returned table.
  AssetTable table() const { return entries_; }

 private:
  void add(std::string path, const std::string& raw) {
    // The buffer is sized for the worst case. BrotliEncoderCompress then writes the real
    // compressed length back into size, and the resize uses it.
    std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          raw.size(), reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    paths_.push_back(std::move(path));
    stored_.push_back(std::move(out));
    // Each entry has the path, the compressed bytes and the uncompressed length.
    entries_.push_back({paths_.back(), stored_.back(), raw.size()});
  }
  std::deque<std::string> paths_, stored_;  // stable addresses for the views
  std::vector<EmbeddedAsset> entries_;
};

struct ServeCase {
  const char* request;
  const char* path;
  const char* mime;
};

class ServeTest : public ::testing::TestWithParam<ServeCase> {};

TEST_P(ServeTest, ResolvesDecodesAndTypes) {
  const AssetTableFixture fixture;
  const auto& c = GetParam();
  const auto served = serve(fixture.table(), c.request);
  ASSERT_TRUE(served.has_value()) << c.request;
  EXPECT_EQ(served->path, c.path) << c.request;
  EXPECT_EQ(served->mime, c.mime) << c.request;
}

// "//" loses only one slash, so "a/app-1a2b-c_d.js/" matches nothing and the page is served.
// "/../../etc/passwd", "/%zz" and "/%" match no entry either, so each also gets index.html.
INSTANTIATE_TEST_SUITE_P(
    Rules, ServeTest,
    ::testing::Values(
        ServeCase{"", "index.html", "text/html"}, ServeCase{"/", "index.html", "text/html"},
        ServeCase{"/index.html", "index.html", "text/html"},
        ServeCase{"/a/app-1a2b-c_d.js", "a/app-1a2b-c_d.js", "text/javascript"},
        ServeCase{"/a/style-00000000.css", "a/style-00000000.css", "text/css"},
        ServeCase{"/a/logo-abcdefgh.png", "a/logo-abcdefgh.png", "image/png"},
        ServeCase{"/a/disguised.js", "a/disguised.js", "image/png"},
        // one trailing "/" is removed, only one
        ServeCase{"/a/app-1a2b-c_d.js/", "a/app-1a2b-c_d.js", "text/javascript"},
        ServeCase{"/a/app-1a2b-c_d.js//", "index.html", "text/html"},
        // fallbacks: ".html", "/index.html", then the page
        ServeCase{"/docs", "docs.html", "text/html"}, ServeCase{"/docs/", "docs.html", "text/html"},
        ServeCase{"/guide", "guide/index.html", "text/html"},
        ServeCase{"/guide/", "guide/index.html", "text/html"},
        ServeCase{"/missing.js", "index.html", "text/html"},
        ServeCase{"/a/", "index.html", "text/html"},
        ServeCase{"/../../etc/passwd", "index.html", "text/html"},
        // percent-decoding, with invalid UTF-8 replaced by U+FFFD
        ServeCase{"/a/app%2D1a2b%2dc_d.js", "a/app-1a2b-c_d.js", "text/javascript"},
        ServeCase{"/caf%C3%A9.txt", "caf\xC3\xA9.txt", "text/plain"},
        ServeCase{"/%FF.txt", "\xEF\xBF\xBD.txt", "text/plain"},
        ServeCase{"/%C3.txt", "\xEF\xBF\xBD.txt", "text/plain"},
        ServeCase{"/%zz", "index.html", "text/html"}, ServeCase{"/%", "index.html", "text/html"},
        ServeCase{"/empty.css", "empty.css", "text/css"}));

TEST(AssetServer, ServesTheDecodedBytes) {
  const AssetTableFixture fixture;
  EXPECT_EQ(serve(fixture.table(), "/a/logo-abcdefgh.png")->body, kPng);
  EXPECT_EQ(serve(fixture.table(), "/nowhere")->body, "<!doctype html><div id=\"root\"></div>");
  EXPECT_EQ(serve(fixture.table(), "/empty.css")->body, "");
}

// An empty table has no index.html to fall back to, so even "/" gets no answer.
TEST(AssetServer, NoPageMeansNoAnswer) { EXPECT_FALSE(serve({}, "/").has_value()); }

TEST(AssetServer, CorruptStoredBytesAreNotServed) {
  const std::string raw = "not brotli at all";
  // The stored bytes are not Brotli data, so decoding index.html fails. It is the fallback page
  // too, so nothing at all is served.
  const EmbeddedAsset bad[] = {{"index.html", raw, 100}};
  EXPECT_FALSE(serve(bad, "/").has_value());
}

// An escape needs exactly two hex digits, in either case, or it is kept literally. "%00" yields a
// real NUL byte.
TEST(AssetServer, PercentDecodeKeepsBrokenEscapes) {
  EXPECT_EQ(percent_decode("%41%4a%2f"), "AJ/");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%g1x"), "%g1x");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

// GIF bytes win over ".css". Extensions match regardless of case ("X.JS"). A dot in a directory
// name ("dir.d/") is not taken as an extension.
TEST(AssetServer, MimeBySignatureThenExtension) {
  EXPECT_EQ(mime_type("x.bin", "\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(mime_type("x.css", "GIF89a..."), "image/gif");
  EXPECT_EQ(mime_type("a/X.JS", "let a"), "text/javascript");
  EXPECT_EQ(mime_type("font.woff2", "wOF2...."), "font/woff2");
  EXPECT_EQ(mime_type("icon.svg", "<svg/>"), "image/svg+xml");
  EXPECT_EQ(mime_type("noext", "text"), "application/octet-stream");
  EXPECT_EQ(mime_type("dir.d/noext", "text"), "application/octet-stream");
}

}  // namespace
}  // namespace kovatune::host::assets
