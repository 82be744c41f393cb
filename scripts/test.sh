#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything with warnings as errors and runs every test.
#   scripts/test.sh              build/: GCC in Release, as a packager builds it, with the
#                                benchmarks; the tree scripts/build-deb.sh build packages
#   scripts/test.sh --sanitize   build-clang/: clang with AddressSanitizer and
#                                UndefinedBehaviorSanitizer, built by scripts/build-clang.sh
# Builds with 2 jobs unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise, and says how long the
# build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
case "${1:-}" in
  "")
    build_dir=build
    scripts/install-deps.sh
    cmake -S . -B "$build_dir" -G Ninja -DTEMPOVIK_WARNINGS_AS_ERRORS=ON \
      -DCMAKE_BUILD_TYPE=Release -DTEMPOVIK_BENCHMARKS=ON >/dev/null
    cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
    ;;
  --sanitize)
    build_dir=build-clang
    scripts/build-clang.sh
    ;;
  *)
    echo "usage: $0 [--sanitize]" >&2
    exit 2
    ;;
esac
echo "-- $build_dir: build took $((SECONDS - started)) s"

tests_started=$SECONDS
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j2 || status=$?
echo "-- $build_dir: tests took $((SECONDS - tests_started)) s"
exit "$status"
