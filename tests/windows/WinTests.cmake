# Checks run under Wine by tests/suites/windows-wine.sh. Included only by the
# Windows cross build (cmake/windows/WindowsBuild.cmake); every program lands
# in one folder so the fake powershell.exe sits beside the checks that need it.
set(wine_tests_dir ${CMAKE_BINARY_DIR}/wine-tests)
set(here ${PROJECT_SOURCE_DIR}/tests/windows)

function(kovatune_wine_program name)
  cmake_parse_arguments(arg "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json ${arg_LIBS})
  # wmain entry: arguments arrive as UTF-16, never through a code page.
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${wine_tests_dir})
  if(arg_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  kovatune_warnings(${name})
  # GCC 12 reports string concatenations inside libstdc++ as overlapping
  # copies once optimised (a known false positive of -Wrestrict).
  target_compile_options(${name} PRIVATE -Wno-restrict)
  add_dependencies(kovatune-wine-checks ${name})
endfunction()

add_custom_target(kovatune-wine-checks)
kovatune_wine_program(kovatune-echo-args SOURCES ${here}/tools/echo_args.cpp LIBS shell32)
kovatune_wine_program(kovatune-url-logger SOURCES ${here}/tools/url_logger.cpp LIBS shell32)
kovatune_wine_program(kovatune-fake-powershell OUTPUT_NAME powershell
  SOURCES ${here}/tools/fake_powershell.cpp LIBS shell32)
kovatune_wine_program(kovatune-process-checks SOURCES ${here}/process_checks.cpp
  LIBS kovatune_runner)
kovatune_wine_program(kovatune-link-checks SOURCES ${here}/link_checks.cpp
  LIBS kovatune_link_opener)
kovatune_wine_program(kovatune-sysinfo-checks SOURCES ${here}/sysinfo_checks.cpp
  LIBS kovatune_sys_info)
kovatune_wine_program(kovatune-live-checks SOURCES ${here}/live_checks.cpp
  LIBS kovatune_live pdh)
kovatune_wine_program(kovatune-app-checks SOURCES ${here}/app_checks.cpp
  LIBS kovatune_app_core version user32)

# The stand-in WebView2 runtime that tests/windows/app-wine.sh registers.
include(${here}/webview2-standin/Standin.cmake)
kovatune_wine_program(kovatune-window-texts SOURCES ${here}/tools/window_texts.cpp LIBS user32)
