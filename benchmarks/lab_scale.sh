#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lab-size archive's figures in one run: the query plans of the Loggers window's listing
# and of one logger's readings between two times, the Loggers window and a five-year history
# chart beside their baselines (lab_scale_measure), the CSV exports beside sqlite3 -csv
# (export_measure.sh), the file's size per million records; then, with PG_LOGGERS > 0, the
# same archive's first PG_LOGGERS loggers copied into a PostgreSQL server of its own in a
# temporary folder (as the tests start theirs), its plans, the window beside its baselines
# and the history's CSV beside psql's \copy of the same rows.
#   benchmarks/lab_scale.sh [BUILD_DIR] ARCHIVE [RUNS] [PG_LOGGERS]
# ARCHIVE is lab_archive's SQLite file (build/benchmarks/lab_archive FILE makes 50 loggers
# of 263,000 records); it is upgraded to this program's schema first. Not a test.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
archive=${2:?name the archive that lab_archive made}
runs=${3:-5}
pg_loggers=${4:-0}
cmake --build "$build_dir" --target tempovik-cli lab_scale_measure >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/tempovik-lab-scale.XXXXXX")
chmod 755 "$work"
pg_data="$work/pg/data"
stop_server() {
  if [ -f "$pg_data/postmaster.pid" ]; then
    runuser -u postgres -- pg_ctl -D "$pg_data" -m immediate -w -t 60 stop >/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work"
export QT_QPA_PLATFORM=offscreen

echo "== SQLite: $archive"
# Opening for writing upgrades it (the index of readings is made here, once).
"$build_dir/benchmarks/lab_scale_measure" --schema-only "$archive"
records=$(sqlite3 -readonly "$archive" "SELECT COUNT(*) FROM records")
bytes=$(stat -c %s "$archive")
python3 -c "import sys; r, b = int(sys.argv[1]), int(sys.argv[2]); \
print(f'{r:,} records, {b / 1e6:,.0f} MB: {b / r * 1e6 / 1e6:,.1f} MB per million records')" \
  "$records" "$bytes"
serial=$(sqlite3 -readonly "$archive" "SELECT MIN(serial_number) FROM loggers")
listing=$(sed -n '/^constexpr const char\* kListLoggers =/,/;$/p' qt/sql_logger_registry.cpp |
  sed -e '1d' -e 's/^ *"//' -e 's/" *;\?$//' | tr -d '\n')
quoted() { grep -o '"[^"]*"' | sed 's/^"//; s/"$//' | tr -d '\n'; }
# The statements as a logger without a withdrawn read-out has them.
constant() {
  awk -v name="constexpr char $1[] =" 'index($0, name) == 1 { on = 1 } on { print } on && /;$/ { exit }' \
    qt/sql_history_readings.cpp | quoted
}
within="$(constant kReadingsOfLogger)$(constant kWithin)"
whole="$(constant kWholeHistoryOfLogger)$(constant kWholeHistoryOrder)"
whole_sql=$(printf '%s' "$whole" | sed -e "s/serial_number = ?/serial_number = '$serial'/")
range_sql=$(printf '%s' "$within" | sed -e "s/serial_number = ?/serial_number = '$serial'/" \
  -e "s/unit = ?/unit = 'C'/" -e "s/taken_at >= ?/taken_at >= '2006-01-01T00:00:00'/" \
  -e "s/taken_at <= ?/taken_at <= '2006-12-31T23:50:00'/")
echo "-- the Loggers window's listing"
sqlite3 -readonly "$archive" "EXPLAIN QUERY PLAN $listing"
echo "-- one logger's readings in 2006"
sqlite3 -readonly "$archive" "EXPLAIN QUERY PLAN $range_sql"
echo "-- one logger's whole history, as its chart first reads it"
sqlite3 -readonly "$archive" "EXPLAIN QUERY PLAN $whole_sql"
"$build_dir/benchmarks/lab_scale_measure" --rounds "$runs" "$archive"
benchmarks/export_measure.sh "$build_dir" 0 "$runs" "$archive"

[ "$pg_loggers" -gt 0 ] || exit 0
echo "== PostgreSQL: the first $pg_loggers loggers of the same archive"
mkdir -p "$work/pg"
chown postgres "$work/pg"
runuser -u postgres -- initdb -D "$pg_data" -U tempovik --auth=trust -E UTF8 --locale=C \
  --no-sync >/dev/null
printf "listen_addresses = ''\nunix_socket_directories = '%s'\nport = 5432\nfsync = off\n" \
  "$work/pg" >>"$pg_data/postgresql.conf"
runuser -u postgres -- pg_ctl -D "$pg_data" -l "$work/pg/server.log" -w -t 60 start >/dev/null
psql_do() { psql -X -q -v ON_ERROR_STOP=1 -h "$work/pg" -U tempovik "$@"; }
psql_do -d postgres -c "CREATE DATABASE tempovik"
"$build_dir/benchmarks/lab_scale_measure" --schema-only --postgres "$work/pg" 5432 tempovik tempovik
copy() {  # copy TABLE COLUMNS WHERE
  sqlite3 -readonly -csv "$archive" "SELECT $2 FROM $1 WHERE $3" |
    psql_do -d tempovik -c "\\copy $1 ($2) FROM STDIN WITH (FORMAT csv, FORCE_NOT_NULL ($4))"
}
copy loggers "id, serial_number" "id <= $pg_loggers" serial_number
copy readouts "id, logger_id, started_by, started_utc_ms, started_local, device_path, \
workstation, version, memory_size, records_read, new_records, last_record_utc_ms, ended_how, \
ended_utc_ms" "logger_id <= $pg_loggers" started_by
copy records "id, logger_id, taken_at, temperature_text, temperature, unit, fourth_field, \
time_word, day_word, month_word, year_word" "logger_id <= $pg_loggers" \
  "temperature_text, unit, fourth_field, time_word, day_word, month_word, year_word"
copy readout_records "readout_id, position, record_id, is_new, read_utc_ms" \
  "readout_id IN (SELECT id FROM readouts WHERE logger_id <= $pg_loggers)" readout_id
psql_do -d tempovik -c "VACUUM ANALYZE"
pg_records=$(psql_do -d tempovik -At -c "SELECT COUNT(*) FROM records")
echo "$pg_records records"
echo "-- the Loggers window's listing"
psql_do -d tempovik -c "EXPLAIN $listing"
echo "-- one logger's readings in 2006"
psql_do -d tempovik -c "EXPLAIN $range_sql"
echo "-- one logger's whole history, as its chart first reads it"
psql_do -d tempovik -c "EXPLAIN $whole_sql"
"$build_dir/benchmarks/lab_scale_measure" --rounds "$runs" --postgres "$work/pg" 5432 tempovik tempovik

# The exports' CSV beside psql's \copy of the program's own statements (taken from its
# source), in a session set as the program sets its own (no JIT), whole processes.
mkdir -p "$XDG_CONFIG_HOME/tempovik"
printf '[Archive]\nDriver=QPSQL\nHost=%s\nPort=5432\nDatabase=tempovik\nUser=tempovik\n' \
  "$work/pg" >"$XDG_CONFIG_HOME/tempovik/KVT.INI"
program_sql() { python3 benchmarks/program_sql.py qt/sql_archive.cpp "$@"; }
readout=$(psql_do -d tempovik -At -c "SELECT MIN(id) FROM readouts")
readout_sql=$(program_sql kRecordsOfReadout "$readout")
history_sql=$(program_sql kStandingHistoryTimed "'${serial//\'/\'\'}'")
untimed_sql=$(program_sql kStandingHistoryUntimed "'${serial//\'/\'\'}'")
pg_export() {  # pg_export NAME SQL SECOND_SQL CLI_ARGUMENTS...: SECOND_SQL may be empty
  local name=$1 sql=$2 second=$3
  shift 3
  local copies=(-c "\\copy ($sql) TO '$work/$name.psql.csv' WITH (FORMAT csv)")
  [ -z "$second" ] ||
    copies+=(-c "\\copy ($second) TO '$work/$name.psql.2.csv' WITH (FORMAT csv)")
  rm -f "$work/$name".*.times "$work/$name.psql.2.csv"
  for run in $(seq "$runs"); do
    /usr/bin/time -o "$work/$name.tempovik.times" -a -f '%e %M' \
      "$build_dir/app/cli/tempovik-cli" archive --format csv "$@" -o "$work/$name.tempovik.csv"
    PGOPTIONS="-c jit=off" /usr/bin/time -o "$work/$name.psql.times" -a -f '%e %M' \
      psql -X -q -h "$work/pg" -U tempovik -d tempovik "${copies[@]}"
    ours=$(($(wc -l <"$work/$name.tempovik.csv") - 1))
    theirs=$(cat "$work/$name".psql*.csv | wc -l)
    if [ "$ours" != "$theirs" ]; then
      echo "lab_scale.sh: $name: $ours rows against $theirs (run $run)" >&2
      exit 1
    fi
  done
  python3 - "$name" "$work/$name.tempovik.times" "$work/$name.psql.times" "$theirs" <<'PY'
import statistics, sys
name, ours, theirs, rows = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def read(path):
    pairs = [line.split() for line in open(path) if line.strip()]
    return statistics.median(float(s) for s, _ in pairs), max(int(k) for _, k in pairs)
(t_ours, m_ours), (t_theirs, m_theirs) = read(ours), read(theirs)
print(f"{name}: {rows} rows in both")
print(f"  tempovik-cli  {t_ours:6.2f} s  peak {m_ours / 1024:6.1f} MiB")
print(f"  psql \\copy    {t_theirs:6.2f} s  peak {m_theirs / 1024:6.1f} MiB")
print(f"  ratio         {t_ours / t_theirs:6.2f}x")
PY
}
echo "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
pg_export readout "$readout_sql" "" "$readout"
pg_export history "$history_sql" "$untimed_sql" --serial "$serial" --history
