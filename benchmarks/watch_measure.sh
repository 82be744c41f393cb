#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# tempovik-cli watch, measured on a folder standing for /dev/serial/by-id:
#  1. idle CPU with no device for IDLE_SECONDS, beside `tail -f` on a file (a process that
#     also only waits on inotify) over the same seconds; goal under 0.05 % of a core;
#  2. device appearing -> first byte the logger receives, at the simulator, beside
#     `tempovik-cli read` started by hand on a device that is already there; goal under 1 s;
#  3. the watcher's RSS after CYCLES plug-and-read cycles against after the first 10; goal
#     no growth beyond 5 %.
#   benchmarks/watch_measure.sh [BUILD_DIR] [IDLE_SECONDS] [CYCLES]   (defaults: build 60 1000)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
idle_seconds=${2:-60}
cycles=${3:-1000}
cmake --build "$build_dir" --target tempovik-cli tempovik-sim >/dev/null
cli=$PWD/$build_dir/app/cli/tempovik-cli
sim=$PWD/$build_dir/tools/sim/tempovik-sim

work=$(mktemp -d /tmp/tempovik-watch-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$work/config/tempovik" "$work/by-id" "$work/out"
printf '[Automatic read-out]\nFolder=%s\nTemplate={serial}-{readout}.csv\n' "$work/out" \
  >"$work/config/tempovik/KVT.INI"
unset DBUS_SESSION_BUS_ADDRESS  # no desktop to notify

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
# Waits until `file` has `count` lines holding `text`: a script's wait, not a test's.
wait_for() {
  local file=$1 text=$2 count=$3
  for _ in $(seq 600); do
    [ "$(grep -cF -- "$text" "$file" || true)" -ge "$count" ] && return 0
    sleep 0.05
  done
  echo "never saw \"$text\" $count times in $file" >&2
  exit 1
}

"$cli" watch --by-id-folder "$work/by-id" --device usb-sim --no-archive --fast \
  2>"$work/watch.err" &
watch_pid=$!
pids+=("$watch_pid")
wait_for "$work/watch.err" "watching " 1
touch "$work/idle-file"
tail -f "$work/idle-file" >/dev/null &
tail_pid=$!
pids+=("$tail_pid")
hz=$(getconf CLK_TCK)

echo "== idle CPU over $idle_seconds s, no device"
watch_before=$(ticks "$watch_pid")
tail_before=$(ticks "$tail_pid")
sleep "$idle_seconds"
watch_after=$(ticks "$watch_pid")
tail_after=$(ticks "$tail_pid")
awk -v w=$((watch_after - watch_before)) -v t=$((tail_after - tail_before)) -v hz="$hz" \
  -v s="$idle_seconds" 'BEGIN {
    printf "watch     %d ticks = %.4f %% of a core\n", w, 100 * w / hz / s
    printf "tail -f   %d ticks = %.4f %% of a core\n", t, 100 * t / hz / s }'
kill -0 "$watch_pid" && kill -0 "$tail_pid"  # both still waiting

# The first "rx" line's time less the "device" line's (the link is made with the device).
first_byte_ms() {
  awk '/ device / { d = $1 } / rx / && !r { r = $1 } END { printf "%.0f\n", (r - d) * 1000 }' "$1"
}

echo "== device appearing -> first byte at the logger (5 runs each)"
for run in 1 2 3 4 5; do
  "$sim" --link "$work/by-id/usb-sim" --no-pacing --records 3 --log "$work/sim-watch.log" \
    >/dev/null &
  sim_pid=$!
  wait_for "$work/watch.err" "read-out over" "$run"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
  wait_for "$work/watch.err" "usb-sim vanished" "$run"
  watch_ms=$(first_byte_ms "$work/sim-watch.log")

  "$sim" --link "$work/by-hand" --no-pacing --records 3 --log "$work/sim-read.log" \
    >"$work/sim.out" &
  sim_pid=$!
  wait_for "$work/sim.out" "/dev/" 1
  "$cli" read --port "$work/by-hand" --fast --quiet --no-archive -o /dev/null
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
  read_ms=$(first_byte_ms "$work/sim-read.log")
  grep -q ' rx "O"' "$work/sim-watch.log" && grep -q ' rx "O"' "$work/sim-read.log"
  echo "run $run: watch $watch_ms ms (appearing -> first byte), read by hand $read_ms ms" \
    "(simulator ready -> first byte)"
done

echo "== RSS over $cycles plug-and-read cycles"
done_before=$(grep -cF "read-out over" "$work/watch.err")
for cycle in $(seq "$cycles"); do
  "$sim" --link "$work/by-id/usb-sim" --no-pacing --records 3 --log /dev/null >/dev/null &
  sim_pid=$!
  wait_for "$work/watch.err" "read-out over" $((done_before + cycle))
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
  wait_for "$work/watch.err" "usb-sim vanished" $((5 + cycle))
  [ "$cycle" -eq 10 ] && rss_10=$(rss_kb "$watch_pid")
done
rss_end=$(rss_kb "$watch_pid")
files=$(find "$work/out" -name 'sim*' -o -name '417-*' | wc -l)
awk -v a="$rss_10" -v b="$rss_end" -v n="$cycles" -v f="$files" 'BEGIN {
  printf "RSS after 10 cycles %d kB, after %d cycles %d kB: %+.1f %%; %d files written\n",
    a, n, b, 100 * (b - a) / a, f }'
