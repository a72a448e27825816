# Instrumentation for the libFuzzer targets in fuzz/: coverage for libFuzzer
# and the two sanitizers, on everything compiled after this. Only the fuzz
# targets link libFuzzer's main; the unit tests of a shared build link the
# sanitizers alone (their runtime stubs the coverage hooks).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (CC=clang CXX=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link -fsanitize=address,undefined
                    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1)
add_link_options(-fsanitize=address,undefined)
