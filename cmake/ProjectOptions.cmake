# Warnings and sanitizers shared by every target of ours. Link `tempovik_options`
# privately into each library, executable and test.
add_library(tempovik_options INTERFACE)
target_compile_options(tempovik_options INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wpedantic -Werror)

if(TEMPOVIK_SANITIZE)
  target_compile_options(tempovik_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tempovik_options INTERFACE -fsanitize=address,undefined)
endif()
