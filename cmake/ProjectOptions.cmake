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

if(TEMPOVIK_SANITIZE)
  target_compile_options(tempovik_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tempovik_options INTERFACE -fsanitize=address,undefined)
endif()
