#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every source file of the repository names its licence in an SPDX line near its
# top, in the comment syntax of its kind, and names those that do not.
#   scripts/check-licence.sh          check; fails when a file lacks the line
#   scripts/check-licence.sh --fix    add the line to those files
set -euo pipefail
cd "$(dirname "$0")/.."

readonly tag='SPDX-License-Identifier: GPL-3.0-or-later'

# The line for a file, in its comment syntax; nothing for files that carry no licence line
# (documents, images, the licence itself, configuration of tools).
licence_line() {
  case "$1" in
    *.cpp | *.h | *.h.in) echo "// $tag" ;;
    *CMakeLists.txt | *.cmake | *.sh | .ci/run | *.supp | *.desktop) echo "# $tag" ;;
    *.1 | *.1.in) echo ".\\\" $tag" ;;
    *.xml.in) echo "<!-- $tag -->" ;;
  esac
}

# The line goes first, or second after a "#!" or an XML declaration, which must stay first.
add_licence_line() {
  local file=$1 line=$2 first
  first=$(head -n 1 "$file")
  if [[ $first == '#!'* || $first == '<?xml'* ]]; then
    { echo "$first"; echo "$line"; tail -n +2 "$file"; } >"$file.licence"
  else
    { echo "$line"; cat "$file"; } >"$file.licence"
  fi
  chmod --reference="$file" "$file.licence"
  mv "$file.licence" "$file"
}

missing=()
while IFS= read -r file; do
  line=$(licence_line "$file")
  [ -n "$line" ] || continue
  head -n 2 "$file" | grep -qF "$tag" && continue
  if [ "${1:-}" = "--fix" ]; then
    add_licence_line "$file" "$line"
  else
    missing+=("$file")
  fi
done < <(git ls-files)

if [ ${#missing[@]} -gt 0 ]; then
  for file in "${missing[@]}"; do echo "$file: no '$tag' line at its top" >&2; done
  echo "scripts/check-licence.sh --fix adds it." >&2
  exit 1
fi
