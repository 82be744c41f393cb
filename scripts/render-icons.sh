#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG sizes of the icon from its SVG with rsvg-convert (Debian's librsvg2-bin).
# The PNGs are committed, so that building needs no image tool; run this after editing the
# SVG. With --check it renders into a temporary folder instead and fails if a committed PNG
# differs from what the SVG gives.
#   scripts/render-icons.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

readonly theme=data/icons/hicolor
readonly svg=$theme/scalable/apps/tempovik.svg
readonly sizes=(16 22 24 32 48 64 128 256)

out=$theme
if [ "${1:-}" = "--check" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

for size in "${sizes[@]}"; do
  mkdir -p "$out/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" "$svg" -o "$out/${size}x${size}/apps/tempovik.png"
done
[ "$out" = "$theme" ] && exit 0

stale=0
for size in "${sizes[@]}"; do
  png=${size}x${size}/apps/tempovik.png
  # ImageMagick's count of pixels that differ by more than a rounding step in any channel.
  if ! differing=$(compare -metric AE -fuzz 2% "$theme/$png" "$out/$png" null: 2>&1) ||
     [ "$differing" != 0 ]; then
    echo "$theme/$png differs from $svg (${differing} pixels)" >&2
    stale=1
  fi
done
if [ "$stale" -ne 0 ]; then
  echo "Run scripts/render-icons.sh and commit the PNGs." >&2
  exit 1
fi
echo "All ${#sizes[@]} PNG sizes match $svg."
