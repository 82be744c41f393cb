#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of tempovik beside a minimal Qt Widgets window, measured alternately in the same
# run on the same display:
#   to first paint  from the launch until the program reports that its window has handled
#                   its first paint (the line "first paint" on its standard output);
#   to exit         from the launch until the process has ended, which adds writing the
#                   settings and tearing down;
#   CPU, peak RSS   the whole process's processor time and peak resident set size.
#   benchmarks/startup.sh [runs] [build folder]   (default 20 runs of each, build/)
# Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
build_dir=${2:-build}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${TEMPOVIK_BENCH_IN_XVFB:-}" ]; then
  TEMPOVIK_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

config=$(mktemp -d /tmp/tempovik-bench.XXXXXX)
trap 'rm -rf "$config"' EXIT

python3 - "$runs" "$config" "$build_dir" <<'PY'
import os, pty, statistics, subprocess, sys, time

runs, config, build = int(sys.argv[1]), sys.argv[2], sys.argv[3]
# A pseudo-terminal stands in for the logger's port, so that the port opens without a box.
master, slave = pty.openpty()
os.makedirs(f"{config}/tempovik", exist_ok=True)
with open(f"{config}/tempovik/KVT.INI", "w") as ini:
    ini.write(f"[Configuration]\nDirectory={config}\n[Ports]\nCOM2={os.ttyname(slave)}\n")
env = dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=f"{config}/data")

programs = {
    "tempovik": [f"{build}/app/tempovik-demo", "--quit-when-shown"],
    "minimal Qt window": [f"{build}/benchmarks/minimal_window"],
}

def run_once(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE)
    # Blocks until the program writes the line, or ends without it.
    line = child.stdout.readline()
    paint_ms = (time.perf_counter() - start) * 1000
    _, status, usage = os.wait4(child.pid, 0)
    exit_ms = (time.perf_counter() - start) * 1000
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stdout.close()
    if line != b"first paint\n" or child.returncode != 0:
        sys.exit(f"{argv[0]} did not report its first paint or failed ({child.returncode})")
    cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000
    return paint_ms, exit_ms, cpu_ms, usage.ru_maxrss / 1024  # kB to MB

samples = {name: ([], [], [], []) for name in programs}
for name, argv in programs.items():  # one warm-up run each fills the file caches
    run_once(argv)
for _ in range(runs):
    for name, argv in programs.items():
        for sample, value in zip(samples[name], run_once(argv)):
            sample.append(value)

# Medians, and the fastest paint: the CPU time is steadier than the wall time on a shared
# machine.
medians = {name: [statistics.median(s) for s in series] for name, series in samples.items()}
print(f"{'program':<20}{'paint ms':>10}{'min':>8}{'exit ms':>10}{'CPU ms':>8}{'peak RSS MB':>13}")
for name, (paints, _, _, _) in samples.items():
    paint, exit_, cpu, peak = medians[name]
    print(f"{name:<20}{paint:>10.1f}{min(paints):>8.1f}{exit_:>10.1f}{cpu:>8.1f}{peak:>13.1f}")
ours, base = medians["tempovik"], medians["minimal Qt window"]
print(f"ratio (medians of {runs} runs each): to first paint {ours[0] / base[0]:.2f}x, "
      f"to exit {ours[1] / base[1]:.2f}x, CPU {ours[2] / base[2]:.2f}x, "
      f"memory {ours[3] / base[3]:.2f}x")
PY
