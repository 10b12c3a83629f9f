#!/usr/bin/env bash
# Measures ctyconv against `tr -d '\032'` on generated country files and
# prints the three figures with their targets:
#   - median whole-process time on 256 MiB, ctyconv / tr (at most 0.75),
#     runs alternated, page cache warm;
#   - peak resident memory for 1 MiB and 256 MiB inputs (at most 8 MiB);
#   - callgrind instructions per input byte on about 300 KB, net of a run
#     on an empty file (at most 8).
# Exits 1 when a target is missed.
#
#   bench/run.sh [PAIRS]   PAIRS timed pairs, default 7 (at least 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pairs=${1:-7}
((pairs >= 5)) || { echo "at least 5 pairs" >&2; exit 2; }

source tools/need-packages.sh
need_packages cmake ninja-build g++ libbenchmark-dev valgrind time bc

cmake --preset bench > /dev/null
cmake --build --preset bench > /dev/null
ctyconv=$root/build/bench/ctyconv
generate=$root/build/bench/bench/generate_country_file
work=$root/build/bench/runs
rm -rf "$work"
mkdir -p "$work"/{empty,small,mid,big}
trap 'rm -rf "$work"' EXIT

: > "$work/empty/CTY.DAT"
"$generate" 300000 > "$work/small/CTY.DAT"
"$generate" $((1 << 20)) > "$work/mid/CTY.DAT"
"$generate" $((256 << 20)) > "$work/big/CTY.DAT"

instructions() {  # folder
  (cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$ctyconv" 2>&1 > /dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
peak_kib() {  # folder
  (cd "$1" && /usr/bin/time -f %M "$ctyconv" 2>&1 > /dev/null | tail -1)
}
seconds() {  # command...
  local start=$EPOCHREALTIME
  "$@"
  echo "$EPOCHREALTIME - $start" | bc -l
}
run_ctyconv() { (cd "$work/big" && "$ctyconv" > /dev/null); }
run_tr() { tr -d '\032' < "$work/big/CTY.DAT" > "$work/big/tr.out"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

small_bytes=$(stat -c %s "$work/small/CTY.DAT")
net=$(($(instructions "$work/small") - $(instructions "$work/empty")))
per_byte=$(echo "scale=2; $net / $small_bytes" | bc -l)

rss_mid=$(peak_kib "$work/mid")
rss_big=$(peak_kib "$work/big")

run_ctyconv
run_tr  # both warm: input in the page cache, outputs exist
ctyconv_times=()
tr_times=()
for ((i = 0; i < pairs; i++)); do
  ctyconv_times+=("$(seconds run_ctyconv)")
  tr_times+=("$(seconds run_tr)")
done
ctyconv_median=$(printf '%s\n' "${ctyconv_times[@]}" | median)
tr_median=$(printf '%s\n' "${tr_times[@]}" | median)
ratio=$(echo "scale=3; $ctyconv_median / $tr_median" | bc -l)

missed=0
verdict() {  # condition for bc
  if (($(echo "$1" | bc -l))); then echo ok; else echo MISSED; fi
}
time_result=$(verdict "$ratio <= 0.75")
rss_mid_result=$(verdict "$rss_mid <= 8192")
rss_big_result=$(verdict "$rss_big <= 8192")
per_byte_result=$(verdict "$per_byte <= 8")
[[ "$time_result $rss_mid_result $rss_big_result $per_byte_result" == *MISSED* ]] && missed=1

row() { printf '%-44s %12s %10s %s\n' "$@"; }
echo "cores: $(nproc), $pairs pairs, input $(stat -c %s "$work/big/CTY.DAT") bytes"
row figure measured target result
row "time ctyconv / tr on 256 MiB (medians)" "$ratio" "<= 0.75" "$time_result"
row "  median ctyconv, s" "$(printf %.3f "$ctyconv_median")" "" ""
row "  median tr -d '\\032', s" "$(printf %.3f "$tr_median")" "" ""
row "peak RSS on 1 MiB, KiB" "$rss_mid" "<= 8192" "$rss_mid_result"
row "peak RSS on 256 MiB, KiB" "$rss_big" "<= 8192" "$rss_big_result"
row "instructions per byte on $small_bytes bytes" "$per_byte" "<= 8" "$per_byte_result"
exit "$missed"
