#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything but the benchmarks with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, tests included, warnings as errors, in build-clang/: the build
# whose tests scripts/test.sh --sanitize runs and whose compile commands scripts/tidy.sh uses.
#   scripts/build-clang.sh                  configure and build
#   scripts/build-clang.sh --configure-only configure (enough for clang-tidy)
# First the program alone is configured as a packager would (no tests, no benchmarks,
# GoogleTest and Google Benchmark out of reach) in a throw-away folder: a program target or a
# folder outside tests/ and benchmarks/ that needs either of them fails here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
if ! CXX=clang++ cmake -S . -B "$alone" -G Ninja -DBUILD_TESTING=OFF -DTEMPOVIK_BENCHMARKS=OFF \
       -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
       >"$alone/configure.log" 2>&1; then
  cat "$alone/configure.log" >&2
  echo "The program alone does not configure without GoogleTest and Google Benchmark." >&2
  exit 1
fi

CXX=clang++ cmake -S . -B build-clang -G Ninja -DTEMPOVIK_SANITIZE=ON \
  -DTEMPOVIK_BENCHMARKS=OFF -DTEMPOVIK_WARNINGS_AS_ERRORS=ON >/dev/null
[ "${1:-}" = "--configure-only" ] && exit 0
cmake --build build-clang --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
