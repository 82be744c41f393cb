#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built Debian package: unpacks it into a throw-away root with dpkg -x and runs
# each program from there with --version; checks that it depends on the package of every
# library those programs link; asks apt whether it would install; and, as root, installs it
# with apt, runs the programs from the PATH and removes it again.
#   scripts/check-deb.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
# The programs the package must hold.
programs=(tempovik tempovik-cli tempovik-sim)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
depended_on=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
passed=0
failed=0
# NEEDED entries of a program, each with the path the loader finds it at.
linked_libraries() {
  local resolved
  resolved=$(ldd "$1")
  LC_ALL=C objdump -p "$1" | awk '$1 == "NEEDED" {print $2}' | while read -r library; do
    awk -v lib="$library" '$1 == lib {print lib, $3}' <<<"$resolved"
  done
}

# The installed package that holds a library; dpkg knows each file by one path only,
# which on a merged /usr may be with or without the /usr in front.
package_of() {
  local candidate
  for candidate in "$1" "${1#/usr}" "/usr$1" "$(realpath "$1")"; do
    if dpkg -S "$candidate" >/dev/null 2>&1; then
      dpkg -S "$candidate" | head -n 1 | cut -d: -f1
      return
    fi
  done
}

pass() { echo "ok: $1"; passed=$((passed + 1)); }
fail() { echo "FAILED: $1"; failed=$((failed + 1)); }

for program in "${programs[@]}"; do
  binary=$root/usr/bin/$program
  if [ ! -x "$binary" ]; then
    fail "$program is not in the package"
    continue
  fi
  # No display: --version must not need one.
  if answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --version 2>&1) &&
     [ "${answer##* }" = "$version" ]; then
    pass "$program --version: $answer"
  else
    fail "$program --version gave '$answer', not the package version $version"
  fi

  # Each library the program links directly comes from a package in Depends.
  missing=0
  while read -r library path; do
    owner=$(package_of "$path")
    if [ -z "$owner" ]; then
      fail "$program links $library ($path), which no installed package holds"
      missing=1
    elif ! grep -qxF "$owner" <<<"$depended_on"; then
      fail "$program links $library from $owner, which Depends lacks: $depends"
      missing=1
    fi
  done < <(linked_libraries "$binary")
  [ "$missing" -eq 0 ] && pass "$program: the packages of the libraries it links are in Depends"
done

if apt-get install --simulate --no-install-recommends "$deb" >"$root/apt.log" 2>&1; then
  pass "apt would install it"
else
  fail "apt would not install it: $(tail -n 5 "$root/apt.log")"
fi

# As root (CI), a real install with apt, the programs run from the PATH, and a clean removal;
# skipped where a tempovik package is installed already, which this must not disturb.
if [ "$(id -u)" -eq 0 ] && ! dpkg -s tempovik >/dev/null 2>&1; then
  if apt-get install -y --no-install-recommends "$deb" >"$root/install.log" 2>&1; then
    pass "apt installed it"
    for program in "${programs[@]}"; do
      if [ "$(command -v "$program")" = "/usr/bin/$program" ] &&
         answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1); then
        pass "$program --version from the PATH: $answer"
      else
        fail "$program is not /usr/bin/$program on the PATH, or --version failed: $answer"
      fi
    done
    if apt-get remove -y --purge tempovik >"$root/remove.log" 2>&1 &&
       ! dpkg -s tempovik >/dev/null 2>&1 && [ ! -e /usr/bin/tempovik ]; then
      pass "apt removed it, with its programs"
    else
      fail "apt did not remove it cleanly: $(tail -n 5 "$root/remove.log")"
    fi
  else
    fail "apt did not install it: $(tail -n 5 "$root/install.log")"
  fi
fi

echo "$(basename "$deb"): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
