#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package that building, testing and running tempovik needs.
# Idempotent: prints nothing and changes nothing when all of them are already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # GUI toolkit, serial line, printing and the records' chart (Qt Charts' CMake package
  # needs Qt OpenGL's, which Debian's qt6-charts-dev does not pull in)
  qt6-base-dev qt6-serialport-dev libgl-dev qt6-charts-dev libqt6opengl6-dev
  # the archive: Qt SQL's SQLite and PostgreSQL drivers, and the PostgreSQL server its
  # tests start in a temporary folder
  libqt6sql6-sqlite libqt6sql6-psql postgresql
  # verify, the exports and a history's chart read an SQLite archive through SQLite's own
  # interface, and the exports and the chart a PostgreSQL server's rows through libpq
  libsqlite3-dev libpq-dev
  # seals, audit entries and exports are hashed by libcrypto's SHA-256
  libssl-dev
  # tests and benchmarks; the warnings' tests start a private session bus
  libgtest-dev libgmock-dev libbenchmark-dev dbus-daemon
  # fuzzing and sanitizers (clang's libFuzzer and sanitizer runtimes)
  clang libclang-rt-dev
  # style and static checks
  clang-format clang-tidy
  # headless runs: virtual display, screenshot, PDF read-back, a font every machine shares
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core
  # closing the window as a user does: a window manager, its close request, keys, and
  # folders that not even root may write to (chattr)
  openbox wmctrl xdotool x11-utils e2fsprogs
  # a session manager's logout in the tests: X session management (XSMP over ICE)
  libsm-dev libice-dev
  # a close request sent as a window manager sends it, in the tests (xcb)
  libxcb1-dev
  # benchmarks/startup.sh computes its medians with python3; the CSV export benchmark
  # measures itself beside sqlite3's own CSV output; benchmarks/export_measure.sh times both
  # with GNU time
  python3 sqlite3 time
  # packaging: icon sizes from the SVG, desktop entry and metainfo checks, man page lint,
  # and cpack's Debian package with its dependencies computed by dpkg-shlibdeps
  librsvg2-bin desktop-file-utils appstream groff-base dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
