#!/usr/bin/env bash
# Start-up time to the window shown, and peak memory, of tempovik beside a minimal Qt Widgets
# window, measured alternately in the same run on the same display.
#   benchmarks/startup.sh [runs]      (default 20 runs of each; needs a build in build/)
# Without a display it runs under Xvfb. Each program ends itself after its window first paints;
# the time is from the launch to the exit, the memory the peak resident set size.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${TEMPOVIK_BENCH_IN_XVFB:-}" ]; then
  TEMPOVIK_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

config=$(mktemp -d /tmp/tempovik-bench.XXXXXX)
trap 'rm -rf "$config"' EXIT

python3 - "$runs" "$config" <<'PY'
import os, pty, statistics, sys, time

runs, config = int(sys.argv[1]), sys.argv[2]
# A pseudo-terminal stands in for the logger's port, so that the port opens without a box.
master, slave = pty.openpty()
os.makedirs(f"{config}/tempovik", exist_ok=True)
with open(f"{config}/tempovik/KVT.INI", "w") as ini:
    ini.write(f"[Configuration]\nDirectory={config}\n[Ports]\nCOM2={os.ttyname(slave)}\n")
env = dict(os.environ, XDG_CONFIG_HOME=config)

programs = {
    "tempovik": ["build/app/tempovik-demo", "--quit-when-shown"],
    "minimal Qt window": ["build/benchmarks/minimal_window"],
}

def run_once(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, env)
    _, status, usage = os.wait4(pid, 0)
    elapsed_ms = (time.perf_counter() - start) * 1000
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed with {status}")
    cpu_ms = (usage.ru_utime + usage.ru_stime) * 1000
    return elapsed_ms, cpu_ms, usage.ru_maxrss / 1024  # kB to MB

samples = {name: ([], [], []) for name in programs}
for name, argv in programs.items():  # one warm-up run each fills the file caches
    run_once(argv)
for _ in range(runs):
    for name, argv in programs.items():
        for sample, value in zip(samples[name], run_once(argv)):
            sample.append(value)

# The CPU time is steadier than the wall time on a shared machine.
medians = {name: [statistics.median(s) for s in series] for name, series in samples.items()}
print(f"{'program':<20}{'median ms':>10}{'min ms':>8}{'CPU ms':>8}{'peak RSS MB':>13}")
for name, (times, _, _) in samples.items():
    wall, cpu, peak = medians[name]
    print(f"{name:<20}{wall:>10.1f}{min(times):>8.1f}{cpu:>8.1f}{peak:>13.1f}")
ours, base = medians["tempovik"], medians["minimal Qt window"]
print(f"ratio: time {ours[0] / base[0]:.2f}x (CPU {ours[1] / base[1]:.2f}x), "
      f"memory {ours[2] / base[2]:.2f}x ({runs} runs each)")
PY
