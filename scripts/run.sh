#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts tempovik against the logger simulator: installs what is missing, builds, starts
# tempovik-sim on a pseudo-terminal and then the tool with COM2 pointed at it. The settings
# live in a throw-away folder, so the user's own settings are not touched.
#
# Without a display the same session runs under a virtual one (Xvfb): it reads out the
# simulated logger, saves the record file and a screenshot of the window, and prints where.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly read_out_timeout_s=240

# Runs under xvfb-run: drives the window through a whole read-out and photographs it.
headless_session() {
  local session=$1
  unset QT_QPA_PLATFORM  # the real X11 display, so that the screenshot shows the window
  build/app/tempovik-demo --read-out-to "$session/records/qz.txt" \
    >"$session/demo.out" 2>"$session/demo.log" &
  local demo_pid=$!
  local waited=0
  until grep -q '^window: ' "$session/demo.out"; do
    if ! kill -0 "$demo_pid" 2>/dev/null || [ "$waited" -ge "$read_out_timeout_s" ]; then
      echo "The read-out did not finish; see $session/demo.log and $session/sim.log" >&2
      kill "$demo_pid" 2>/dev/null || true
      return 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
  sleep 1  # the window repaints once the save dialog has gone
  local geometry
  geometry=$(sed -n 's/^window: //p' "$session/demo.out")
  import -window root -crop "$geometry" +repage "$session/screenshot.png"
  kill "$demo_pid"
  wait "$demo_pid" 2>/dev/null || true
}

if [ "${1:-}" = "--headless-session" ]; then
  headless_session "$2"
  exit
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

session=$(mktemp -d /tmp/tempovik-demo.XXXXXX)
mkdir -p "$session/config/tempovik" "$session/records"
build/tools/sim/tempovik-sim --link "$session/logger" --log "$session/sim.log" \
  >"$session/sim.out" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "$session/logger" ] && break
  sleep 0.1
done
[ -e "$session/logger" ] || { echo "tempovik-sim did not start; see $session/sim.log" >&2; exit 1; }

cat >"$session/config/tempovik/KVT.INI" <<INI
[Configuration]
Port=COM2
Directory=$session/records
[Ports]
COM2=$session/logger
INI
export XDG_CONFIG_HOME="$session/config"
export XDG_DATA_HOME="$session/data"
echo "Simulated logger on $(head -n 1 "$session/sim.out"), as COM2; settings in $XDG_CONFIG_HOME"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Switch on the logger: click \"Read/Start\"."
  build/app/tempovik
  exit
fi

echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are unset): running the session under Xvfb."
xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --headless-session "$session"
echo "Record file: $session/records/qz.txt"
echo "Screenshot:  $session/screenshot.png"
