#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The chart window of 100,000 records with 500 excursions shaded, thresholds drawn and the
# excursions listed, against the same window on the same records without a limit profile:
# time from the command to the first paint and processor time, alternating in one run
# (offscreen). Each run also says what it drew, so that both are seen to have done it.
#   benchmarks/excursion_chart.sh [runs] [records]   (default 10 runs of each, 100000
#                                                      records; needs build/ with benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
records=${2:-100000}
export QT_QPA_PLATFORM=offscreen

python3 - "$runs" "$records" <<'PY'
import statistics, subprocess, sys

runs, records = int(sys.argv[1]), sys.argv[2]
samples = {"shaded": [], "unshaded": []}
drawn = {}
for _ in range(runs):
    for mode in samples:
        out = subprocess.run(["build/benchmarks/excursion_chart_measure", mode, records],
                             check=True, capture_output=True, text=True).stdout.split()
        samples[mode].append([float(out[1]), float(out[2])])
        drawn[mode] = (int(out[3]), int(out[4]))

print(f"{'chart of ' + records + ' records':<34}{'median ms':>10}{'CPU ms':>8}"
      f"{'excursions':>12}{'series':>8}")
medians = {}
for mode, rows in samples.items():
    medians[mode] = [statistics.median(column) for column in zip(*rows)]
    wall, cpu = medians[mode]
    excursions, series = drawn[mode]
    print(f"{mode:<34}{wall:>10.0f}{cpu:>8.0f}{excursions:>12}{series:>8}")
shaded, unshaded = medians["shaded"], medians["unshaded"]
print(f"ratio: time {shaded[0] / unshaded[0]:.2f}x (CPU {shaded[1] / unshaded[1]:.2f}x), "
      f"{runs} runs each")
PY
