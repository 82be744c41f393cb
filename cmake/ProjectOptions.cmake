# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings and sanitizers shared by every target of ours. Link `tempovik_options`
# privately into each library, executable and test.
add_library(tempovik_options INTERFACE)
target_compile_options(tempovik_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wpedantic)
# Off for a plain build, so that a newer compiler's new warning never stops a packager;
# the test script and CI turn it on.
if(TEMPOVIK_WARNINGS_AS_ERRORS)
  target_compile_options(tempovik_options INTERFACE -Werror)
endif()
# GCC 12 at -O2 and above warns of an overlapping memcpy inside libstdc++'s own
# std::string operator+ whenever a string is built with a literal first (GCC bug
# 105329): a false positive in the library on ordinary code, which would bury the
# warnings that mean something in every optimised build. Off for GCC 12 alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tempovik_options INTERFACE -Wno-restrict)
endif()

if(TEMPOVIK_SANITIZE)
  target_compile_options(tempovik_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tempovik_options INTERFACE -fsanitize=address,undefined)
endif()
