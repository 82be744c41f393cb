#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program alone with clang, as a packager would: no tests and no benchmarks, and
# GoogleTest and Google Benchmark out of reach, so that any use of them fails here. Warnings
# are errors. In build-clang/, whose compile commands scripts/tidy.sh uses.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
CXX=clang++ cmake -S . -B build-clang -G Ninja -DBUILD_TESTING=OFF -DTEMPOVIK_BENCHMARKS=OFF \
  -DTEMPOVIK_WARNINGS_AS_ERRORS=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build build-clang --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
