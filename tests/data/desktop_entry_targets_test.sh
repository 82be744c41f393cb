#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the installed desktop entry points at what is installed beside it: the
# program of its Exec line in bin/, and its Icon in the hicolor theme, as an SVG and as
# the 16 px picture that menus and panels show.
#   desktop_entry_targets_test.sh ROOT      ROOT holds usr/ as installed
set -euo pipefail
root=$1
entry=$root/usr/share/applications/tempovik.desktop
failed=0

program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
for file in "usr/bin/$program" "usr/share/icons/hicolor/scalable/apps/$icon.svg" \
            "usr/share/icons/hicolor/16x16/apps/$icon.png"; do
  if [ ! -f "$root/$file" ]; then
    echo "$entry names /$file, which is not installed"
    failed=1
  fi
done
exit "$failed"
