#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package tempovik_<version>_<arch>.deb in a clean build folder, without
# the tests, and prints its path.
#   scripts/build-deb.sh [folder]     default build-deb; emptied first
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-deb}

scripts/install-deps.sh
rm -rf "$folder"
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$folder"
(cd "$folder" && cpack -G DEB >/dev/null)
ls "$folder"/tempovik_*.deb
