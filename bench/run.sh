#!/usr/bin/env bash
# Measures ctyconv on two generated country files of 256 MiB each: one
# shaped like a real country file (--real-shaped) and one of long
# exact-call lists (the generator's default). For each it prints, with
# the targets:
#   - median whole-process times of ctyconv, `tr -d '\032'` and the I/O
#     floor (`cat CTY.DAT CTY.DAT > /dev/null`, then writing a file of
#     VEXA.NEW's size with dd), and ctyconv's ratio to tr and to the floor;
#     every timed command starts with all outputs deleted and the file
#     system synced, the three commands alternate, page cache warm;
#   - instructions per input byte (callgrind, 32 MiB of the same shape),
#     for the whole process net of a run on an empty file, and for the
#     check pass (CheckCountryFile) and the conversion (ConvertEntries
#     with the jobs its helper threads run, HelpWithJobs) as inclusive
#     counts;
#   - peak resident memory on 1 MiB and on 256 MiB.
# Exits 1 when a target is missed.
#
#   bench/run.sh [ROUNDS]   ROUNDS timed rounds, default 7 (at least 5)
#
# Timings move with the load on the machine: compare figures from one
# run only. Instruction counts do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-7}
((rounds >= 5)) || { echo "at least 5 rounds" >&2; exit 2; }

source tools/need-packages.sh
need_packages cmake ninja-build g++ libbenchmark-dev valgrind time bc

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
ctyconv=$root/build/bench/ctyconv
generate=$root/build/bench/bench/generate_country_file
work=$root/build/bench/runs
rm -rf "$work"
mkdir -p "$work/empty"
trap 'rm -rf "$work"' EXIT
: > "$work/empty/CTY.DAT"

shapes=(real-shaped long-lists)
shape_flag() { if [[ $1 == real-shaped ]]; then echo --real-shaped; fi; }
for shape in "${shapes[@]}"; do
  for size in 1 32 256; do
    mkdir -p "$work/$shape/$size"
    # shellcheck disable=SC2046
    "$generate" $(shape_flag "$shape") $((size << 20)) > "$work/$shape/$size/CTY.DAT"
  done
done

callgrind() {  # folder: prints "total CheckCountryFile ConvertEntries"
  local out=$work/callgrind.out
  (cd "$1" && valgrind --tool=callgrind --callgrind-out-file="$out" "$ctyconv" > /dev/null 2>&1)
  local total check convert
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")
  check=$(inclusive "$out" 'CheckCountryFile\(\)')
  convert=$(($(inclusive "$out" 'ConvertEntries\(\)') + $(inclusive "$out" 'HelpWithJobs\(void\*\)')))
  rm -f "$out"
  echo "$total ${check:-0} ${convert:-0}"
}
inclusive() {  # callgrind file, function with its parameters as a regex: its inclusive count, or 0
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v f="$2" 'BEGIN { n = 0 } $0 ~ ("[ :]" f) { gsub(",", "", $1); n = $1; exit } END { print n }'
}
peak_kib() {  # folder
  (cd "$1" && rm -f VEXA.NEW && /usr/bin/time -f %M "$ctyconv" 2>&1 > /dev/null | tail -1)
}

# Each timed command starts from the same state: no outputs, nothing
# dirty waiting to be written.
fresh() {  # folder
  rm -f "$1/VEXA.NEW" "$1/tr.out" "$1/floor.out"
  sync -f "$1"
}
seconds() {  # command...
  local start=$EPOCHREALTIME
  "$@"
  echo "$EPOCHREALTIME - $start" | bc -l
}
run_ctyconv() { (cd "$1" && "$ctyconv" > /dev/null); }
run_tr() { tr -d '\032' < "$1/CTY.DAT" > "$1/tr.out"; }
run_floor() {  # folder, output size
  cat "$1/CTY.DAT" "$1/CTY.DAT" > /dev/null
  dd if=/dev/zero of="$1/floor.out" bs=1M count="$2" iflag=count_bytes status=none
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

missed=0
row() { printf '%-48s %12s %9s %s\n' "$@"; }
judged_row() {  # figure, measured, target as "<= N"
  local result=ok
  (($(echo "$2 $3" | bc -l))) || { result=MISSED; missed=1; }
  row "$1" "$2" "$3" "$result"
}

empty=$(callgrind "$work/empty")
empty_total=${empty%% *}
echo "cores: $(nproc), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for shape in "${shapes[@]}"; do
  big=$work/$shape/256
  read -r total check convert <<< "$(callgrind "$work/$shape/32")"
  bytes32=$(stat -c %s "$work/$shape/32/CTY.DAT")
  per_byte=$(echo "scale=2; ($total - $empty_total) / $bytes32" | bc -l)
  check_per_byte=$(echo "scale=2; $check / $bytes32" | bc -l)
  convert_per_byte=$(echo "scale=2; $convert / $bytes32" | bc -l)
  rss_small=$(peak_kib "$work/$shape/1")
  rss_big=$(peak_kib "$big")

  run_ctyconv "$big"
  output_bytes=$(stat -c %s "$big/VEXA.NEW")
  run_tr "$big"
  run_floor "$big" "$output_bytes"
  ctyconv_times=() tr_times=() floor_times=()
  for ((i = 0; i < rounds; i++)); do
    fresh "$big"
    ctyconv_times+=("$(seconds run_ctyconv "$big")")
    fresh "$big"
    tr_times+=("$(seconds run_tr "$big")")
    fresh "$big"
    floor_times+=("$(seconds run_floor "$big" "$output_bytes")")
  done
  fresh "$big"
  ctyconv_median=$(printf '%s\n' "${ctyconv_times[@]}" | median)
  tr_median=$(printf '%s\n' "${tr_times[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
  to_tr=$(echo "scale=3; $ctyconv_median / $tr_median" | bc -l)
  to_floor=$(echo "scale=3; $ctyconv_median / $floor_median" | bc -l)

  echo
  echo "$shape: input $(stat -c %s "$big/CTY.DAT") bytes, VEXA.NEW $output_bytes bytes"
  row figure measured target result
  judged_row "time ctyconv / tr -d '\\032' (medians)" "$to_tr" "<= 0.55"
  judged_row "time ctyconv / I/O floor (medians)" "$to_floor" "<= 1.5"
  row "  median ctyconv, s" "$(printf %.3f "$ctyconv_median")" "" ""
  row "  median tr -d '\\032', s" "$(printf %.3f "$tr_median")" "" ""
  row "  median I/O floor, s" "$(printf %.3f "$floor_median")" "" ""
  judged_row "instructions per byte, whole run net of empty" "$per_byte" "<= 4"
  judged_row "  check pass (CheckCountryFile)" "$check_per_byte" "<= 0.7"
  row "  conversion (ConvertEntries and its jobs)" "$convert_per_byte" "" ""
  judged_row "peak RSS on 1 MiB, KiB" "$rss_small" "<= 8192"
  judged_row "peak RSS on 256 MiB, KiB" "$rss_big" "<= 8192"
done
exit "$missed"
