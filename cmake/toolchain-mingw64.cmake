# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model:
# the win32 model has no std::thread or std::mutex).
#
#   cmake -G Ninja -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DKOVATUNE_WINDOWS_DEPS=<prefix from cmake/windows/deps> \
#         -DCMAKE_CROSSCOMPILING_EMULATOR="<repo>/cmake/windows/wine-run.sh;<wine dir>"
#
# The emulator runs the build's own generator tools (the asset embedder) under
# Wine. tests/suites/windows-wine.sh does all of this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVATUNE_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${KOVATUNE_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${KOVATUNE_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${KOVATUNE_MINGW_TRIPLE}-windres REQUIRED)

# Windows 10 API level, wide-character Win32 API everywhere.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DUNICODE -D_UNICODE")
# Resource scripts are UTF-8 (the version strings and the manifest).
set(CMAKE_RC_FLAGS_INIT "--codepage=65001")
# Self-contained executables: no libstdc++, libgcc or winpthread DLLs beside
# them. No link time in the PE header, so one commit always links the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Libraries, headers and packages come from the MinGW sysroot and from the
# prefix of cross-built dependencies; host programs (pkg-config) from the host.
set(KOVATUNE_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVATUNE_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${KOVATUNE_MINGW_TRIPLE})
if(KOVATUNE_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${KOVATUNE_WINDOWS_DEPS})
  # pkg-config must only see the cross-built .pc files, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${KOVATUNE_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows-only wiring of the project (resources, GUI subsystem, the Wine-side
# checks) runs once the whole tree has been read.
set(CMAKE_PROJECT_kovatune_identificador_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/windows/WindowsBuild.cmake)
