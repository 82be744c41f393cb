#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up to the first byte the logger receives when the archive is a PostgreSQL server
# that takes the connection and never answers, beside the same program with --no-archive,
# alternately in one run. Given a second tempovik-cli (say, one built before a change), it
# is measured the same way in the same run.
#   benchmarks/archive_connect_measure.sh [BUILD_DIR] [RUNS] [OTHER_CLI]   (build 10)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
runs=${2:-10}
other_cli=${3:-}
cmake --build "$build_dir" --target tempovik-cli >/dev/null

work=$(mktemp -d /tmp/tempovik-connect-measure.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/tempovik"

python3 - "$build_dir/app/cli/tempovik-cli" "$runs" "$XDG_CONFIG_HOME/tempovik/KVT.INI" \
  "$other_cli" <<'PY'
import os, pty, select, signal, socket, statistics, sys, time

cli, runs, ini, other = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
# The kernel completes each connection; nothing ever answers it.
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(64)
with open(ini, "w") as settings:
    settings.write(f"[Archive]\nDriver=QPSQL\nHost=127.0.0.1\nPort={silent.getsockname()[1]}\n"
                   "Database=tempovik\nUser=tech\n")

def first_byte_ms(argv):
    master, slave = pty.openpty()
    device = os.ttyname(slave)
    argv = [a.replace("DEVICE", device) for a in argv]
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
    ready, _, _ = select.select([master], [], [], 30)
    elapsed = (time.perf_counter() - start) * 1000
    if not ready:
        sys.exit(f"{argv[0]} sent nothing in 30 s")
    os.read(master, 64)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(master)
    os.close(slave)
    return elapsed

read = ["read", "--port", "DEVICE", "--quiet", "--timeout", "30"]
programs = {"this build, silent archive server": [cli] + read,
            "this build, --no-archive": [cli] + read + ["--no-archive"]}
if other:
    programs["other build, silent archive server"] = [other] + read
for argv in programs.values():  # one warm-up run each fills the file caches
    first_byte_ms(argv)
samples = {name: [] for name in programs}
for _ in range(runs):
    for name, argv in programs.items():
        samples[name].append(first_byte_ms(argv))
print(f"{'program':<36}{'median ms':>10}{'min ms':>9}{'max ms':>9}")
for name, times in samples.items():
    print(f"{name:<36}{statistics.median(times):>10.1f}{min(times):>9.1f}{max(times):>9.1f}")
PY
