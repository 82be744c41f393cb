#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package tempovik_<version>_<arch>.deb and prints its path.
#   scripts/build-deb.sh [folder]     default build-deb
# A folder that holds a build already, such as scripts/test.sh's build/, is packaged as it
# stands once what is out of date is built: CI packages the very tree it tested. Its tests
# and benchmarks install nothing, so the package holds the same files as from a build without
# them. A folder without a build gets a fresh RelWithDebInfo one without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-deb}

scripts/install-deps.sh
if [ -f "$folder/CMakeCache.txt" ]; then
  # Never a package of instrumented programs, nor of a build without them.
  if grep -qE '^TEMPOVIK_(SANITIZE|FUZZ):BOOL=ON$|^TEMPOVIK_GUI:BOOL=OFF$' \
       "$folder/CMakeCache.txt"; then
    echo "$folder is a sanitizer, fuzzing or core-only build: no package from it." >&2
    exit 1
  fi
else
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    >/dev/null
fi
cmake --build "$folder" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
rm -f "$folder"/tempovik_*.deb
(cd "$folder" && cpack -G DEB >/dev/null)
ls "$folder"/tempovik_*.deb
