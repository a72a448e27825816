# The stand-in WebView2 runtime: a client DLL the Wine checks register the way
# an installed runtime is found (tests/windows/app-wine.sh). Included by
# tests/windows/WinTests.cmake.
if(NOT TARGET kovatune_webview2_sdk)
  include(${PROJECT_SOURCE_DIR}/cmake/windows/WebView2Sdk.cmake)
  kovatune_webview2_sdk()
endif()

add_library(kovatune-webview2-standin SHARED ${CMAKE_CURRENT_LIST_DIR}/standin.cpp)
target_include_directories(kovatune-webview2-standin PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kovatune-webview2-standin PRIVATE kovatune_webview2_sdk
  nlohmann_json::nlohmann_json ole32 shlwapi)
# The runtime's own file name; the test script copies it into the layout.
set_target_properties(kovatune-webview2-standin PROPERTIES
  PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
  RUNTIME_OUTPUT_DIRECTORY ${wine_tests_dir}/webview2-standin)
# No MinGW runtime DLLs beside it: libstdc++, libgcc and winpthread go in.
target_link_options(kovatune-webview2-standin PRIVATE -static)
kovatune_warnings(kovatune-webview2-standin)
add_dependencies(kovatune-wine-checks kovatune-webview2-standin)
