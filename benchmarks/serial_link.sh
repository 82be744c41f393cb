#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the real program against tempovik-sim at the real line rate (see
# serial_link_measure.cpp), with the poll and with fast read-out: read-out time of N
# records beside the floor of the line and (N + 5) x 450 ms, reply to next command latency,
# and idle CPU with the port open.
#   benchmarks/serial_link.sh [BUILD_DIR] [RECORDS] [IDLE_SECONDS]
# 682 records (a full memory) take about 5 minutes with the poll and 3 with fast read-out.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
cmake --build "$build_dir" --target serial_link_measure tempovik-sim
for mode in poll fast; do
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/benchmarks/serial_link_measure" \
    "$build_dir/tools/sim/tempovik-sim" "${2:-60}" "$mode" "${3:-30}"
done
