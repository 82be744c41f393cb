#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tempovik-cli against tempovik-sim at the real line rate, beside the window's own link in
# the same run:
#  1. a read-out of N records: its time and polls against (N + 5) x 450 ms, for the CLI and
#     for the window program (serial_link_measure, with the poll);
#  2. start-up to the first byte the logger receives, for the CLI and for a minimal
#     QCoreApplication that opens the same port and writes one byte, run alternately.
#   benchmarks/cli_readout.sh [BUILD_DIR] [RECORDS] [RUNS]   (defaults: build 60 20)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
records=${2:-60}
runs=${3:-20}
cmake --build "$build_dir" --target tempovik-cli tempovik-sim serial_link_measure \
  minimal_port_open >/dev/null

work=$(mktemp -d /tmp/tempovik-cli-bench.XXXXXX)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Settings of its own, so that no real configuration is read.
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"

echo "== read-out of $records records at 1200 baud, 450 ms poll"
"$build_dir/tools/sim/tempovik-sim" --link "$work/logger" --records "$records" \
  --log /dev/null >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/logger" ] && break; sleep 0.1; done
"$build_dir/app/cli/tempovik-cli" read --port "$work/logger" --verbose >"$work/records.txt" \
  2>"$work/cli.err"
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
python3 - "$records" "$work/cli.err" "$work/records.txt" <<'PY'
import re, sys
records, err, out = int(sys.argv[1]), open(sys.argv[2]).read(), open(sys.argv[3], "rb").read()
polls, ms = map(int, re.search(r"(\d+) polls with data in (\d+) ms", err).groups())
expected = (records + 5) * 450
lines = out.count(b"\r\n")
print(f"tempovik-cli: {lines} records, {ms} ms in {polls} polls; (N+5) x 450 ms = {expected} ms; "
      f"deviation {100 * (ms - expected) / expected:+.2f} %")
PY
echo -n "window link:  "
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build_dir/benchmarks/serial_link_measure" \
  "$build_dir/tools/sim/tempovik-sim" "$records" poll 0 | head -1

echo "== start-up to the first byte sent ($runs runs each, alternately)"
python3 - "$build_dir" "$runs" <<'PY'
import os, pty, select, signal, statistics, sys, time

build, runs = sys.argv[1], int(sys.argv[2])
programs = {
    "tempovik-cli": lambda device: [f"{build}/app/cli/tempovik-cli", "read", "--port", device,
                                    "--quiet", "--timeout", "5"],
    "minimal QCoreApplication": lambda device: [f"{build}/benchmarks/minimal_port_open", device],
}

def first_byte_ms(argv_for):
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    argv = argv_for(device)
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ)
    ready, _, _ = select.select([master], [], [], 10)
    elapsed = (time.perf_counter() - start) * 1000
    if not ready:
        sys.exit(f"{argv[0]} sent nothing")
    os.read(master, 64)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    os.close(slave)
    return elapsed

samples = {name: [] for name in programs}
for argv_for in programs.values():  # one warm-up run each fills the file caches
    first_byte_ms(argv_for)
for _ in range(runs):
    for name, argv_for in programs.items():
        samples[name].append(first_byte_ms(argv_for))
print(f"{'program':<26}{'median ms':>10}{'min ms':>8}{'max ms':>8}")
for name, times in samples.items():
    print(f"{name:<26}{statistics.median(times):>10.1f}{min(times):>8.1f}{max(times):>8.1f}")
ours, base = (statistics.median(samples[n]) for n in programs)
print(f"ratio: {ours / base:.2f}x")
PY
