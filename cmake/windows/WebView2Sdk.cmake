# The WebView2 SDK header, restored from NuGet at configure time into the
# build folder (never committed). Only WebView2.h is used: the SDK's loader
# library is MSVC-built and its options header needs WRL, so the app finds
# the runtime itself (src/host/app/windows/webview2_loader.cpp).
#
# Gives the INTERFACE target kovatune_webview2_sdk: WebView2.h, an
# EventToken.h that mingw spells in lower case, and webview2_uuids.h, which
# declares every interface's IID for mingw's __uuidof.
set(KOVATUNE_WEBVIEW2_VERSION 1.0.2903.40)

function(kovatune_webview2_sdk)
  set(root ${CMAKE_BINARY_DIR}/_deps/webview2)
  set(include ${root}/packages/microsoft.web.webview2/${KOVATUNE_WEBVIEW2_VERSION}/build/native/include)
  if(NOT EXISTS ${include}/WebView2.h)
    find_program(KOVATUNE_DOTNET dotnet REQUIRED)
    file(MAKE_DIRECTORY ${root})
    # A throwaway project whose only purpose is the package reference.
    file(WRITE ${root}/restore.csproj
      "<Project Sdk=\"Microsoft.NET.Sdk\">\n"
      "  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>\n"
      "  <ItemGroup><PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"${KOVATUNE_WEBVIEW2_VERSION}\" /></ItemGroup>\n"
      "</Project>\n")
    message(STATUS "Restoring Microsoft.Web.WebView2 ${KOVATUNE_WEBVIEW2_VERSION}")
    execute_process(
      COMMAND ${KOVATUNE_DOTNET} restore ${root}/restore.csproj --packages ${root}/packages
      WORKING_DIRECTORY ${root}
      RESULT_VARIABLE status
      OUTPUT_FILE ${root}/restore.log
      ERROR_FILE ${root}/restore.log
      TIMEOUT 600)
    if(NOT status EQUAL 0 OR NOT EXISTS ${include}/WebView2.h)
      message(FATAL_ERROR "Restoring Microsoft.Web.WebView2 failed (${status}); see ${root}/restore.log")
    endif()
  endif()

  set(shim ${root}/shim)
  file(WRITE ${shim}/EventToken.h.new "#include <eventtoken.h>\n")
  file(COPY_FILE ${shim}/EventToken.h.new ${shim}/EventToken.h ONLY_IF_DIFFERENT)

  # MIDL writes each interface as MIDL_INTERFACE("guid") on one line and its
  # name at the start of the next.
  file(READ ${include}/WebView2.h header)
  string(REGEX MATCHALL "MIDL_INTERFACE\\(\"[0-9a-fA-F-]+\"\\)[ \t\r\n]+[A-Za-z0-9_]+" found "${header}")
  set(decls "// Generated from WebView2.h ${KOVATUNE_WEBVIEW2_VERSION}: IIDs for mingw's __uuidof.\n#pragma once\n")
  foreach(entry IN LISTS found)
    string(REGEX MATCH "\"([0-9a-fA-F-]+)\"" ignored "${entry}")
    string(REPLACE "-" "" hex "${CMAKE_MATCH_1}")
    string(REGEX MATCH "([A-Za-z0-9_]+)$" name "${entry}")
    string(SUBSTRING "${hex}" 0 8 d1)
    string(SUBSTRING "${hex}" 8 4 d2)
    string(SUBSTRING "${hex}" 12 4 d3)
    set(decl "__CRT_UUID_DECL(${name}, 0x${d1}, 0x${d2}, 0x${d3}")
    foreach(at RANGE 16 30 2)
      string(SUBSTRING "${hex}" ${at} 2 byte)
      string(APPEND decl ", 0x${byte}")
    endforeach()
    string(APPEND decls "${decl})\n")
  endforeach()
  file(WRITE ${shim}/webview2_uuids.h.new "${decls}")
  file(COPY_FILE ${shim}/webview2_uuids.h.new ${shim}/webview2_uuids.h ONLY_IF_DIFFERENT)

  add_library(kovatune_webview2_sdk INTERFACE)
  # SYSTEM: the SDK header is not held to the project's warnings.
  target_include_directories(kovatune_webview2_sdk SYSTEM INTERFACE ${include} ${shim})
  target_link_libraries(kovatune_webview2_sdk INTERFACE ole32 oleaut32 uuid shlwapi)
endfunction()
