#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy with the checks of .clang-tidy on every source of the toolkit-free core and
# the core's headers, and fails on any finding.
#   scripts/tidy.sh [build folder]   the compile commands of that build; by default those of
#                                    build-clang/, configured by scripts/build-clang.sh when
#                                    missing
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-clang}

scripts/install-deps.sh
if [ ! -f "$build_dir/compile_commands.json" ]; then
  if [ "$build_dir" = build-clang ]; then
    scripts/build-clang.sh --configure-only
  else
    CXX=clang++ cmake -S . -B "$build_dir" -G Ninja >/dev/null
  fi
fi
# Without clang's count of the warnings it found in headers outside the core.
git ls-files 'core/*.cpp' | xargs -P 2 -n 4 clang-tidy -p "$build_dir" --quiet 2>&1 |
  sed '/^[0-9]* warnings\{0,1\} generated\.$/d'
