#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks an installed man page against its installed program: groff reads it without a
# warning, it has the sections a man page is expected to have, and it names every option
# that the program's --help lists.
#   man_page_test.sh PAGE PROGRAM
set -euo pipefail
page=$1
program=$2
failed=0

warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff warns about %s:\n%s\n' "$page" "$warnings"
  failed=1
fi

text=$(LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" "SEE ALSO"; do
  if ! grep -qx "$section" <<<"$text"; then
    echo "$page has no section $section"
    failed=1
  fi
done

options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
  if ! grep -qF -- "$option" <<<"$text"; then
    echo "$page does not name $option, which $(basename "$program") --help lists"
    failed=1
  fi
done
exit "$failed"
