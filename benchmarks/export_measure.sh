#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line's CSV export of one logger's records beside sqlite3's own CSV output of
# the same rows, from the same SQLite archive, alternating in one run: one read-out
# (`tempovik-cli archive --format csv ID`) and the logger's history (`--history`, each record
# once), the sqlite3 side running the program's own statements, taken from its source. For
# each: the whole process's wall time (median of the runs) and its peak resident memory, from
# /usr/bin/time. Before any figure counts, both outputs of every run must hold the same rows
# byte for byte (the program's header row aside).
#   benchmarks/export_measure.sh [BUILD_DIR] [RECORDS] [RUNS] [ARCHIVE]
# Defaults: build, 263000 records, 5 runs; without ARCHIVE, build/benchmarks/lab_archive
# makes one of a single logger in $TMPDIR (/tmp), read out whole and its last 1,000 records
# read again. An ARCHIVE given is measured on its first logger's first read-out.
# With OTHER_CLI=PATH (an earlier build's tempovik-cli), that one runs in the same rounds too,
# and its files must be this build's byte for byte: a before and after in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
records=${2:-263000}
runs=${3:-5}
archive=${4:-}
other_cli=${OTHER_CLI:-}
command -v sqlite3 >/dev/null || { echo "export_measure.sh: needs sqlite3 on the PATH" >&2; exit 1; }
cmake --build "$build_dir" --target tempovik-cli lab_archive >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tempovik-export-measure.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Settings of its own, naming the archive measured.
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
if [ -z "$archive" ]; then
  archive="$work/archive.sqlite"
  "$build_dir/benchmarks/lab_archive" --loggers 1 --records "$records" "$archive"
fi
mkdir -p "$XDG_CONFIG_HOME/tempovik"
printf '[Archive]\nDriver=QSQLITE\nFile=%s\n' "$archive" >"$XDG_CONFIG_HOME/tempovik/KVT.INI"

readout=$(sqlite3 -readonly "$archive" "SELECT MIN(id) FROM readouts")
serial=$(sqlite3 -readonly "$archive" \
  "SELECT l.serial_number FROM readouts r JOIN loggers l ON l.id = r.logger_id WHERE r.id = $readout")

# The program's own statements (benchmarks/program_sql.py), their rows formatted as its CSV
# writes them: minutes of the timestamp, the temperature with the one decimal the generated
# records show, the read-out's UTC start.
program_sql() { python3 benchmarks/program_sql.py qt/sql_archive.cpp "$@"; }
row="serial_number, substr(taken_at, 1, 16), printf('%.1f', temperature), unit, \
NULLIF(fourth_field, ''), strftime('%Y-%m-%dT%H:%M:%SZ', started / 1000, 'unixepoch')"
# An archive that keeps withdrawals leaves out what only withdrawn read-outs gave.
history=kLoggerHistory
if [ -n "$(sqlite3 -readonly "$archive" \
  "SELECT name FROM sqlite_master WHERE name = 'readout_withdrawals'")" ]; then
  history=kStandingHistory
fi
cat >"$work/readout.sql" <<SQL
SELECT ${row/started/started_utc_ms} FROM ($(program_sql kRecordsOfReadout "$readout"));
SQL
cat >"$work/history.sql" <<SQL
SELECT ${row/started/first_read} FROM ($(program_sql ${history}Timed "'${serial//\'/\'\'}'"));
SELECT ${row/started/first_read} FROM ($(program_sql ${history}Untimed "'${serial//\'/\'\'}'"));
SQL

timed() {  # timed OUTPUT_TIMES COMMAND...: appends "seconds KiB" of the whole process
  local times=$1
  shift
  /usr/bin/time -o "$times" -a -f '%e %M' "$@"
}

measure() {  # measure NAME SQL_FILE CLI_ARGUMENTS...
  local name=$1 sql=$2
  shift 2
  rm -f "$work/$name".*.times
  for run in $(seq "$runs"); do
    timed "$work/$name.tempovik.times" "$build_dir/app/cli/tempovik-cli" archive --format csv \
      "$@" -o "$work/$name.tempovik.csv"
    timed "$work/$name.sqlite3.times" sqlite3 -readonly -csv -newline $'\r\n' "$archive" \
      ".read $sql" >"$work/$name.sqlite3.csv"
    if ! tail -n +2 "$work/$name.tempovik.csv" | cmp -s - "$work/$name.sqlite3.csv"; then
      echo "export_measure.sh: $name: the two outputs differ (run $run)" >&2
      exit 1
    fi
    if [ -n "$other_cli" ]; then
      timed "$work/$name.other.times" "$other_cli" archive --format csv "$@" \
        -o "$work/$name.other.csv"
      if ! cmp -s "$work/$name.other.csv" "$work/$name.tempovik.csv"; then
        echo "export_measure.sh: $name: $other_cli wrote another file (run $run)" >&2
        exit 1
      fi
    fi
  done
  python3 - "$name" "$work/$name.tempovik.times" "$work/$name.sqlite3.times" \
    "$(($(wc -l <"$work/$name.sqlite3.csv")))" "$work/$name.other.times" <<'PY'
import os, statistics, sys
name, ours, theirs, rows, other = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
def read(path):
    pairs = [line.split() for line in open(path) if line.strip()]
    return statistics.median(float(s) for s, _ in pairs), max(int(k) for _, k in pairs)
(t_ours, m_ours), (t_theirs, m_theirs) = read(ours), read(theirs)
print(f"{name}: {rows} rows, the same in both")
print(f"  tempovik-cli  {t_ours:6.2f} s  peak {m_ours / 1024:6.1f} MiB")
print(f"  sqlite3 -csv  {t_theirs:6.2f} s  peak {m_theirs / 1024:6.1f} MiB")
print(f"  ratio         {t_ours / t_theirs:6.2f}x")
if os.path.exists(other):
    t_other, m_other = read(other)
    print(f"  OTHER_CLI     {t_other:6.2f} s  peak {m_other / 1024:6.1f} MiB"
          f"  ({t_other / t_theirs:.2f}x; the same file)")
PY
}

echo "== $archive: read-out $readout of logger $serial, $runs runs each, alternating" \
  "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
measure readout "$work/readout.sql" "$readout"
measure history "$work/history.sql" --serial "$serial" --history
