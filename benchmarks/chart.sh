#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The chart of 100,000 records: time from the command to the first paint, processor time and
# the memory the chart adds, for our chart window beside the same readings as one plain
# QLineSeries in a bare QChartView, alternating in one run (offscreen).
#   benchmarks/chart.sh [runs] [records]      (default 10 runs of each, 100000 records;
#                                               needs a build in build/ with the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
records=${2:-100000}
export QT_QPA_PLATFORM=offscreen

python3 - "$runs" "$records" <<'PY'
import statistics, subprocess, sys

runs, records = int(sys.argv[1]), sys.argv[2]
samples = {"ours": [], "plain": []}
for _ in range(runs):
    for mode in samples:
        out = subprocess.run(["build/benchmarks/chart_measure", mode, records],
                             check=True, capture_output=True, text=True).stdout.split()
        samples[mode].append([float(v) for v in out[1:]])

names = {"ours": "our chart window", "plain": "plain QLineSeries"}
print(f"{'chart of ' + records + ' records':<30}{'median ms':>10}{'CPU ms':>8}"
      f"{'added MB':>10}{'peak RSS MB':>13}")
medians = {}
for mode, rows in samples.items():
    medians[mode] = [statistics.median(column) for column in zip(*rows)]
    wall, cpu, added, peak = medians[mode]
    print(f"{names[mode]:<30}{wall:>10.0f}{cpu:>8.0f}{added:>10.1f}{peak:>13.1f}")
ours, plain = medians["ours"], medians["plain"]
print(f"ratio: time {ours[0] / plain[0]:.2f}x (CPU {ours[1] / plain[1]:.2f}x), "
      f"added memory {ours[2] / plain[2]:.2f}x ({runs} runs each)")
PY
