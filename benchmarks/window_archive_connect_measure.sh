#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's start to its first paint when the archive is a PostgreSQL server that takes
# the connection and never answers, beside the same program archiving into an SQLite file,
# alternately in one run. Given a second tempovik-demo (say, one built before a change), it
# is measured the same way in the same run. Each program is killed once it has painted: the
# time to exit would add the connect timeout it still waits for.
#   benchmarks/window_archive_connect_measure.sh [BUILD_DIR] [RUNS] [OTHER_DEMO]   (build 10)
# Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
runs=${2:-10}
other_demo=${3:-}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${TEMPOVIK_BENCH_IN_XVFB:-}" ]; then
  TEMPOVIK_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
cmake --build "$build_dir" --target tempovik-demo >/dev/null

work=$(mktemp -d /tmp/tempovik-window-connect.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - "$build_dir/app/tempovik-demo" "$runs" "$work" "$other_demo" <<'PY'
import os, pty, signal, socket, statistics, subprocess, sys, time

demo, runs, work, other = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
# A pseudo-terminal stands in for the logger's port, so that the port opens without a box.
master, slave = pty.openpty()
# The kernel completes each connection; nothing ever answers it.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(64)
archives = {
    "silent server": f"Driver=QPSQL\nHost=127.0.0.1\nPort={silent.getsockname()[1]}\n"
                     "Database=tempovik\nUser=tech\n",
    "SQLite file": f"Driver=QSQLITE\nFile={work}/archive.sqlite\n",
}

def environment(archive):
    config = f"{work}/{archive.split()[0]}"
    os.makedirs(f"{config}/tempovik", exist_ok=True)
    with open(f"{config}/tempovik/KVT.INI", "w") as ini:
        ini.write(f"[Configuration]\nDirectory={work}\n[Ports]\nCOM2={os.ttyname(slave)}\n"
                  f"[Archive]\n{archives[archive]}")
    return dict(os.environ, XDG_CONFIG_HOME=config, XDG_DATA_HOME=f"{work}/data")

def first_paint_ms(argv, env):
    start = time.perf_counter()
    child = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = child.stdout.readline()  # blocks until the line, or the end without it
    elapsed = (time.perf_counter() - start) * 1000
    child.send_signal(signal.SIGKILL)
    child.wait()
    child.stdout.close()
    if line != b"first paint\n":
        sys.exit(f"{argv[0]} did not report its first paint")
    return elapsed

programs = {f"this build, {a}": ([demo, "--quit-when-shown"], environment(a)) for a in archives}
if other:
    programs["other build, silent server"] = ([other, "--quit-when-shown"],
                                              environment("silent server"))
for argv, env in programs.values():  # one warm-up run each fills the file caches
    first_paint_ms(argv, env)
samples = {name: [] for name in programs}
for _ in range(runs):
    for name, (argv, env) in programs.items():
        samples[name].append(first_paint_ms(argv, env))
print(f"{'program':<30}{'median ms':>10}{'min ms':>9}{'max ms':>9}")
for name, times in samples.items():
    print(f"{name:<30}{statistics.median(times):>10.1f}{min(times):>9.1f}{max(times):>9.1f}")
PY
