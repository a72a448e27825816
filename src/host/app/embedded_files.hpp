/*
 * Byte views of the page scripts and of the window icon at seven sizes, compiled into the program
 * and read as constants for the whole run.
 */
#pragma once
// Files compiled into the app by kovatune_embed_text (see CMakeLists.txt).
#include <string_view>

namespace kovatune::embedded {
extern const std::string_view page_bridge_js;
extern const std::string_view page_drag_regions_js;
extern const std::string_view page_resize_edges_js;
// The GTK shell decodes each size as PNG and leaves out any that fails.
extern const std::string_view icon_png_16;
extern const std::string_view icon_png_24;
extern const std::string_view icon_png_32;
extern const std::string_view icon_png_48;
extern const std::string_view icon_png_64;
extern const std::string_view icon_png_128;
extern const std::string_view icon_png_256;
}  // namespace kovatune::embedded
