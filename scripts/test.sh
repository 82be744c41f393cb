#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything with warnings as errors and runs every test.
#   scripts/test.sh              build/: Release, as a packager builds it, with the benchmarks
#   scripts/test.sh --sanitize   build-asan/: AddressSanitizer + UndefinedBehaviorSanitizer
# Builds with 2 jobs unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DTEMPOVIK_WARNINGS_AS_ERRORS=ON)
case "${1:-}" in
  "") cmake_args+=(-DCMAKE_BUILD_TYPE=Release -DTEMPOVIK_BENCHMARKS=ON) ;;
  --sanitize)
    build_dir=build-asan
    cmake_args+=(-DTEMPOVIK_SANITIZE=ON -DTEMPOVIK_BENCHMARKS=OFF)
    ;;
  *)
    echo "usage: $0 [--sanitize]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j2
