# Windows-only wiring, included by the mingw toolchain right after project():
# the app's resources and GUI subsystem, and (on request) the Wine-side
# checks. The targets do not exist yet here, so the work is deferred until the
# top-level directory has been read.
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/WebView2Sdk.cmake)
kovatune_webview2_sdk()
option(KOVATUNE_WINE_TESTS "Build the checks that tests/suites/windows-wine.sh runs under Wine" OFF)
# Source, build and dependency folders are written relative into the
# executables (__FILE__, debug information): the same commit gives the same
# bytes wherever it is checked out and built. The build folder comes last, as
# it usually lies inside the sources and GCC takes the last map that matches.
# Its map has no trailing slash: the compiler's working folder, which the
# debug information names as every unit's DW_AT_comp_dir, is the build folder
# itself, and "<build>/" would leave it as it is (or, inside the sources, as
# the build folder's own relative path, which still differs between folders).
set(kovatune_prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(KOVATUNE_WINDOWS_DEPS)
  list(APPEND kovatune_prefix_maps -ffile-prefix-map=${KOVATUNE_WINDOWS_DEPS}/=deps/)
endif()
list(APPEND kovatune_prefix_maps -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${kovatune_prefix_maps}>")

function(kovatune_windows_finish)
  if(TARGET kovatune_app_core)
    # The per-run bridge key comes from the system's random generator.
    target_link_libraries(kovatune_app_core PRIVATE bcrypt)
  endif()
  if(TARGET kovatune-identificador)
    include(${PROJECT_SOURCE_DIR}/src/host/app/windows/resources/AppResources.cmake)
    kovatune_app_resources(kovatune-identificador)
    # A windowed program: no console appears when it starts.
    set_target_properties(kovatune-identificador PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  if(KOVATUNE_WINE_TESTS)
    include(${PROJECT_SOURCE_DIR}/tests/windows/WinTests.cmake)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kovatune_windows_finish)
