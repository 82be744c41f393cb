#!/usr/bin/env bash
# Measures the serial link against tempovik-sim at the real line rate (see
# serial_link_measure.cpp): read-out time of N records against (N + 5) x 450 ms, tick to
# next command latency, and idle CPU with the port open.
#   benchmarks/serial_link.sh [BUILD_DIR] [RECORDS] [IDLE_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
cmake --build "$build_dir" --target serial_link_measure tempovik-sim
"$build_dir/benchmarks/serial_link_measure" "$build_dir/tools/sim/tempovik-sim" \
  "${2:-60}" "${3:-60}"
