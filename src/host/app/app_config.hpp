#pragma once
// Everything the program is, settled at build time: there are no options, no
// configuration file and nothing kept between runs.
#include <string_view>

#include "host/app/version.hpp"

namespace kovatune::host::app {

struct AppIdentity {
  std::string_view product_name = "Kovatune Identificador";
  std::string_view version = kVersion;
  std::string_view identifier = "com.kovatune.identificador";
  std::string_view executable = "kovatune-identificador";
  std::string_view description = "Kovatune - Identificador de PC";
  std::string_view author = "Kovatune";
};

struct WindowRecord {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Kovatune \u00b7 Identificador";
  int width = 1440;  // restored inner size, logical pixels
  int height = 900;
  int min_width = 1100;
  int min_height = 680;
  bool maximized = true;
  bool decorated = false;
  bool dark_theme = true;
};

// The private origin the page is served from; nothing else may be shown.
// WebView2 serves it on plain http under a "localhost" name, which the
// engine counts as a secure context (the clipboard needs one) and never
// resolves on the network; every request to it is answered from memory.
#ifdef _WIN32
inline constexpr std::string_view kOrigin = "http://kovatune.localhost";
#else
inline constexpr std::string_view kScheme = "kovatune";
inline constexpr std::string_view kOrigin = "kovatune://app";
#endif

// Message handler the page-side bridge posts to.
inline constexpr std::string_view kMessageHandler = "kovatune";

// Text every fatal start-up error begins with.
inline constexpr std::string_view kStartupErrorPrefix =
    "erro ao iniciar o app Kovatune Identificador: ";

inline constexpr AppIdentity kIdentity{};
inline constexpr WindowRecord kMainWindow{};

}  // namespace kovatune::host::app
