#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the logger dialogue, the print layout and the settings file's reader with libFuzzer
# under AddressSanitizer and UBSan, all at once, each for the given time.
#   scripts/fuzz.sh [seconds]     default 60; the corpora are kept in build-fuzz/corpus*
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

# One line per fuzzer: its target in fuzz/, its corpus folder, its longest input, and how
# many lines of its closing statistics to show.
fuzzers=(
  "dialogue_fuzzer      build-fuzz/corpus           4096  12"
  "print_layout_fuzzer  build-fuzz/corpus-print     2048  4"
  "ini_text_fuzzer      build-fuzz/corpus-settings  4096  4"
)

scripts/install-deps.sh
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTEMPOVIK_GUI=OFF -DTEMPOVIK_FUZZ=ON \
  -DTEMPOVIK_SANITIZE=ON -DTEMPOVIK_BENCHMARKS=OFF >/dev/null
targets=()
for fuzzer in "${fuzzers[@]}"; do
  read -r target _ <<<"$fuzzer"
  targets+=("$target")
done
cmake --build build-fuzz --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" --target "${targets[@]}"

corpus=build-fuzz/corpus
mkdir -p "$corpus"

# Seeds: a whole read-out, a station setting and a clock setting, in the fuzzer's script
# format (opcode 0: a chunk of <length> bytes; 8: Read/Start; 12: a Set button; 13: a list
# pick; 15 0: Set Time).
chunk() { printf '\000'; printf "\\$(printf '%03o' "${#1}")"; printf '%s' "$1"; }
{
  printf '\010'
  for reply in $'417\r\n' $'09:41 15/06/04\r\n' $'14:05 21/03/04 21.5C\r\n' $'14:35 21/03/' \
               $'04 -02.0C\r\n' $'14:40 21/03/04 19.5F 12 7\r\n' $'No records\r\n' \
               $'E12:05 500\r\n' $'a3:25\r\n'; do
    chunk "$reply"
  done
} >"$corpus/seed-readout"
{
  printf '\010'; chunk $'417\r\n'; chunk $'09:41 15/06/04\r\n'; chunk $'No records\r\n'
  chunk $'E12:05 500\r\n'; chunk $'a3:25\r\n'
  printf '\014\000\015\305'
  for prompt in $'Sets 0-9\r\n' $'Number stations\r\n' $'stored OK\r\n' $'a4:25\r\n'; do
    chunk "$prompt"
  done
} >"$corpus/seed-stations"
{
  printf '\017\000'
  for prompt in $'Enter hours\r\n' $'Enter minutes\r\n' $'Enter date\r\n' $'Enter month\r\n' \
                $'Enter year\r\n' $'time stored\r\n'; do
    chunk "$prompt"
  done
} >"$corpus/seed-clock"

# Seeds: a settings file as the window writes it, and a hand-edited one with a damaged section
# between sections that read, in the fuzzer's format (the section and the key to write, the
# value's length and the value, then the file).
mkdir -p build-fuzz/corpus-settings
{
  printf '\000\001\010/home/op'
  printf '[Configuration]\nPort=COM2\nDirectory=/home/op\nDatemode=DDMM\nBits=2\nFastReadout=0\n\n'
  printf '[Ports]\nCOM1=/dev/ttyS0\nCOM2=/dev/ttyS1\nCOM3=/dev/ttyS2\nCOM4=/dev/ttyS3\n'
} >build-fuzz/corpus-settings/seed-written
{
  printf '\002\002\014/dev/ttyUSB0'
  printf '\357\273\277; tempovik\r\n[configuration]\r\nport = COM4\r\nDirectory="/srv/lab data"\r\n'
  printf '[Ports]\nCOM1=/dev/ttyUSB0\nCOM2=/home/op/donn\351es\n\n'
  printf '[Archive]\n# where\nDriver=QSQLITE\nFile=\\x41\\101\\t"x;y"\n\n[Notes]\n[Unknown\nkey=\\q\n'
} >build-fuzz/corpus-settings/seed-hand-edited

# Side by side, so that the run takes the given time once rather than once per fuzzer; the
# output of each is shown when all have finished, all of it when one failed.
pids=()
for fuzzer in "${fuzzers[@]}"; do
  read -r target corpus_dir max_len _ <<<"$fuzzer"
  mkdir -p "$corpus_dir"
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
    -print_final_stats=1 "$corpus_dir" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!fuzzers[@]}"; do
  read -r target _ _ shown <<<"${fuzzers[$i]}"
  echo "== $target"
  if wait "${pids[$i]}"; then
    tail -n "$shown" "build-fuzz/$target.log"
  else
    cat "build-fuzz/$target.log"
    failed=1
  fi
done
exit "$failed"
