#!/usr/bin/env bash
# Installs every Debian package that building, testing and running tempovik needs.
# Idempotent: prints nothing and changes nothing when all of them are already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # GUI toolkit, serial line and printing
  qt6-base-dev qt6-serialport-dev libgl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing and sanitizers (clang's libFuzzer and sanitizer runtimes)
  clang libclang-rt-dev
  # style
  clang-format
  # headless runs: virtual display, screenshot, PDF read-back, a font every machine shares
  xvfb xauth imagemagick poppler-utils fonts-dejavu-core
  # closing the window as a user does: a window manager, its close request, keys, and
  # folders that not even root may write to (chattr)
  openbox wmctrl xdotool x11-utils e2fsprogs
  # a session manager's logout in the tests: X session management (XSMP over ICE)
  libsm-dev libice-dev
  # benchmarks/startup.sh computes its medians with python3
  python3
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
