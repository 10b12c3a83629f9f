#!/usr/bin/env bash
# The whole-process benchmark: measures ctyconv against its targets and
# exits 1 when one is missed.
#
#   bench/run.sh [-DNAME=VALUE]... [ROUNDS]
#
# ROUNDS timed rounds, default 11 (at least 5). -D options go to both
# builds, which then get build folders of their own (build/bench+...), so
# that the plain build folders keep their cache.
#
# Two builds from the bench preset: the default one (its best kernel level
# on this processor) and one with CTYCONV_PORTABLE_ONLY=ON (an x86-64
# binary with only the portable level). The figures:
#   - a real-size file (355 KB, --real-shaped) against
#     `dd if=CTY.DAT of=X bs=1M`: wall and CPU time, in batches of runs of
#     one command then of the other, alternating which goes first, medians
#     over all runs;
#   - threads started: clone and clone3 calls with CLONE_THREAD (strace -f)
#     on the real-size file and on 1 and 256 MiB of both shapes;
#   - on 256 MiB of each shape (--real-shaped, and the generator's long
#     exact-call lists): ctyconv against `tr -d '\032'` and against the I/O
#     floor (`cat CTY.DAT CTY.DAT > /dev/null`, then dd writing a file of
#     VEXA.NEW's size), and ctyconv's CPU time over its wall time;
#   - instructions per input byte (callgrind, 32 MiB of each shape) for the
#     whole process net of a run on an empty file, for each build; the
#     check and conversion passes' inclusive counts as information;
#   - peak resident memory on 1 MiB and 256 MiB, and its growth between.
# Every timed command starts with all outputs deleted and the file system
# synced, page cache warm. Times come from bench/time_runs (wait4's
# resource use), so no performance counters are needed.
#
# Timings move with the load on the machine: compare figures from one run
# only. Instruction counts do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() { echo "usage: bench/run.sh [-DNAME=VALUE]... [ROUNDS]" >&2; exit 2; }
options=() rounds=11
for argument in "$@"; do
  case $argument in
    -D?*=*) options+=("$argument") ;;
    *[!0-9]* | '') usage ;;
    *) rounds=$argument ;;
  esac
done
((rounds >= 5)) || { echo "at least 5 rounds" >&2; usage; }
batch=20  # runs of the real-size file per batch

source tools/need-packages.sh
need_packages cmake ninja-build g++ libbenchmark-dev valgrind strace bc

names=("${options[@]#-D}")
suffix=$(IFS=+; echo "${names[*]}" | tr -c 'A-Za-z0-9_=+.\n-' _)
best_build=$root/build/bench${suffix:++$suffix}
portable_build=$root/build/bench-portable${suffix:++$suffix}
configure() {  # folder, options...
  local folder=$1
  shift
  cmake --preset bench -B "$folder" --no-warn-unused-cli "$@" > /dev/null
}
configure "$best_build" "${options[@]+"${options[@]}"}"
configure "$portable_build" -DCTYCONV_PORTABLE_ONLY=ON "${options[@]+"${options[@]}"}"
cmake --build "$best_build" --target ctyconv generate_country_file time_runs > /dev/null
cmake --build "$portable_build" --target ctyconv > /dev/null
# An option the project does not declare stays UNINITIALIZED in the cache.
portable_note=
grep -q '^CTYCONV_PORTABLE_ONLY:BOOL=ON$' "$portable_build/CMakeCache.txt" ||
  portable_note=" (CTYCONV_PORTABLE_ONLY unknown to this tree: same code as the best level)"
ctyconv=$best_build/ctyconv
portable_ctyconv=$portable_build/ctyconv
generate=$best_build/bench/generate_country_file
time_runs=$best_build/bench/time_runs

work=$best_build/runs
rm -rf "$work"
mkdir -p "$work/empty" "$work/real-size"
trap 'rm -rf "$work"' EXIT
: > "$work/empty/CTY.DAT"
"$generate" --real-shaped 355000 > "$work/real-size/CTY.DAT"
shapes=(real-shaped long-lists)
shape_flag() { if [[ $1 == real-shaped ]]; then echo --real-shaped; fi; }
for shape in "${shapes[@]}"; do
  for size in 1 32 256; do
    mkdir -p "$work/$shape/$size"
    # shellcheck disable=SC2046
    "$generate" $(shape_flag "$shape") $((size << 20)) > "$work/$shape/$size/CTY.DAT"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }'; }  # of time_runs' lines: 1 wall, 2 CPU, 3 peak KiB
ratio() { printf %.3f "$(echo "($1) / ($2)" | bc -l)"; }
per_input_byte() { printf %.2f "$(echo "($1) / ($2)" | bc -l)"; }  # count, bytes
ms() { printf %.2f "$(echo "$1 / 1000" | bc -l)"; }
spread() {  # column of time_runs' lines, file: "median ms (least-most)", since the medians hide how much runs varied
  local values
  values=$(column "$1" < "$2" | sort -g)
  echo "$(ms "$(median <<< "$values")") ms ($(ms "$(head -1 <<< "$values")")-$(ms "$(tail -1 <<< "$values")"))"
}
outputs=(-r VEXA.NEW -r X -r tr.out -r floor.out)

# Threads: every clone or clone3 that asks for CLONE_THREAD, on whichever
# thread it is made.
threads() {  # folder
  local trace=$work/strace.out
  (cd "$1" && rm -f VEXA.NEW && strace -f -qq -o "$trace" -e trace=clone,clone3 "$ctyconv" > /dev/null)
  grep -c 'CLONE_THREAD' "$trace" || true
  rm -f "$trace"
}
most_threads=0 thread_detail=
for folder in real-size real-shaped/1 real-shaped/256 long-lists/1 long-lists/256; do
  n=$(threads "$work/$folder")
  thread_detail+=" $folder $n,"
  ((n > most_threads)) && most_threads=$n
done

# The callgrind file's total and the inclusive counts of the two passes,
# 0 for a function the binary does not have.
callgrind() {  # ctyconv, folder: prints "total check convert"
  local out=$work/callgrind.out
  (cd "$2" && rm -f VEXA.NEW && valgrind --tool=callgrind --callgrind-out-file="$out" "$1" > /dev/null 2>&1)
  local total
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")
  echo "$total $(inclusive "$out" 'CheckCountryFile\(') $(inclusive "$out" 'ConvertEntries\(')"
  rm -f "$out"
}
inclusive() {  # callgrind file, function as a regex
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v f="$2" 'BEGIN { n = 0 } $0 ~ ("[ :]" f) { gsub(",", "", $1); n = $1; exit } END { print n }'
}
declare -A per_byte check_per_byte convert_per_byte
for build in best portable; do
  program=$ctyconv
  [[ $build == portable ]] && program=$portable_ctyconv
  read -r empty_total _ <<< "$(callgrind "$program" "$work/empty")"
  for shape in "${shapes[@]}"; do
    read -r total check convert <<< "$(callgrind "$program" "$work/$shape/32")"
    bytes=$(stat -c %s "$work/$shape/32/CTY.DAT")
    per_byte[$build/$shape]=$(per_input_byte "$total - $empty_total" "$bytes")
    check_per_byte[$build/$shape]=$(per_input_byte "$check" "$bytes")
    convert_per_byte[$build/$shape]=$(per_input_byte "$convert" "$bytes")
  done
done

# The real-size file: batches, alternating which command goes first.
real=$work/real-size
ctyconv_runs=$work/ctyconv.runs dd_runs=$work/dd.runs
: > "$ctyconv_runs"
: > "$dd_runs"
time_ctyconv() { "$time_runs" "$1" "$real" "${outputs[@]}" -- "$ctyconv"; }
time_dd() { "$time_runs" "$1" "$real" "${outputs[@]}" -- dd if=CTY.DAT of=X bs=1M status=none; }
time_ctyconv 3 > /dev/null
time_dd 3 > /dev/null
for ((round = 0; round < rounds; round++)); do
  if ((round % 2 == 0)); then
    time_ctyconv "$batch" >> "$ctyconv_runs"
    time_dd "$batch" >> "$dd_runs"
  else
    time_dd "$batch" >> "$dd_runs"
    time_ctyconv "$batch" >> "$ctyconv_runs"
  fi
done
real_ctyconv_wall=$(column 1 < "$ctyconv_runs" | median)
real_ctyconv_cpu=$(column 2 < "$ctyconv_runs" | median)
real_dd_wall=$(column 1 < "$dd_runs" | median)
real_dd_cpu=$(column 2 < "$dd_runs" | median)

# 256 MiB: ctyconv, tr and the floor, one run each per round.
declare -A to_tr to_floor cpu_to_wall rss_small rss_big detail
for shape in "${shapes[@]}"; do
  big=$work/$shape/256
  rss_small[$shape]=$("$time_runs" 1 "$work/$shape/1" "${outputs[@]}" -- "$ctyconv" | column 3)
  "$time_runs" 1 "$big" "${outputs[@]}" -- "$ctyconv" > /dev/null
  output_bytes=$(stat -c %s "$big/VEXA.NEW")
  runs=("$work/$shape.ctyconv" "$work/$shape.tr" "$work/$shape.floor")
  for file in "${runs[@]}"; do : > "$file"; done
  for ((round = -1; round < rounds; round++)); do  # round -1 warms up
    "$time_runs" 1 "$big" "${outputs[@]}" -- "$ctyconv" >> "${runs[0]}"
    "$time_runs" 1 "$big" "${outputs[@]}" -- tr -d '\032' '<CTY.DAT' '>tr.out' >> "${runs[1]}"
    "$time_runs" 1 "$big" "${outputs[@]}" -- cat CTY.DAT CTY.DAT ';' \
      dd if=/dev/zero of=floor.out bs=1M count="$output_bytes" iflag=count_bytes status=none >> "${runs[2]}"
    if ((round == -1)); then
      for file in "${runs[@]}"; do : > "$file"; done
    fi
  done
  c_wall=$(column 1 < "${runs[0]}" | median)
  c_cpu=$(column 2 < "${runs[0]}" | median)
  tr_wall=$(column 1 < "${runs[1]}" | median)
  floor_wall=$(column 1 < "${runs[2]}" | median)
  to_tr[$shape]=$(ratio "$c_wall" "$tr_wall")
  to_floor[$shape]=$(ratio "$c_wall" "$floor_wall")
  cpu_to_wall[$shape]=$(ratio "$c_cpu" "$c_wall")
  rss_big[$shape]=$(column 3 < "${runs[0]}" | sort -n | tail -1)
  detail[$shape]="input $(stat -c %s "$big/CTY.DAT") bytes, VEXA.NEW $output_bytes bytes; medians (least-most):
  ctyconv wall $(spread 1 "${runs[0]}"), CPU $(spread 2 "${runs[0]}")
  tr      wall $(spread 1 "${runs[1]}")
  floor   wall $(spread 1 "${runs[2]}")"
done

echo "cores: $(nproc), $rounds rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "builds: $best_build, $portable_build${options[*]+ (${options[*]})}"
echo "real-size: input $(stat -c %s "$real/CTY.DAT") bytes, $((rounds * batch)) runs each; medians (least-most):"
echo "  ctyconv wall $(spread 1 "$ctyconv_runs"), CPU $(spread 2 "$ctyconv_runs")"
echo "  dd      wall $(spread 1 "$dd_runs"), CPU $(spread 2 "$dd_runs")"
echo "threads started:${thread_detail%,}"
for shape in "${shapes[@]}"; do
  echo "$shape 256 MiB: ${detail[$shape]}"
  for build in best portable; do
    # A pass whose function the binary does not have is left out.
    passes=
    [[ ${check_per_byte[$build/$shape]} == 0.00 ]] ||
      passes+=", check pass (CheckCountryFile) ${check_per_byte[$build/$shape]}"
    [[ ${convert_per_byte[$build/$shape]} == 0.00 ]] ||
      passes+=", conversion (ConvertEntries) ${convert_per_byte[$build/$shape]}"
    echo "$shape 32 MiB, $build level: instructions per byte ${per_byte[$build/$shape]}$passes"
  done
done

missed=0
echo
row() { printf '%-44s %10s %8s  %s\n' "$@"; }
judged() {  # figure, measured, target
  local result=met
  (($(echo "$2 <= $3" | bc -l))) || { result=MISSED; missed=1; }
  row "$1" "$2" "<= $3" "$result"
}
row figure measured target result
judged "real-size / dd, wall" "$(ratio "$real_ctyconv_wall" "$real_dd_wall")" 1.2
judged "real-size / dd, CPU" "$(ratio "$real_ctyconv_cpu" "$real_dd_cpu")" 1.2
judged "threads started (most on any input)" "$most_threads" 0
for shape in "${shapes[@]}"; do
  judged "256 MiB / tr -d '\\032', $shape" "${to_tr[$shape]}" 0.45
done
for shape in "${shapes[@]}"; do
  judged "256 MiB / I/O floor, $shape" "${to_floor[$shape]}" 1.6
done
for shape in "${shapes[@]}"; do
  judged "CPU / wall, 256 MiB $shape" "${cpu_to_wall[$shape]}" 1.0
done
for shape in "${shapes[@]}"; do
  judged "instructions per byte, best, $shape" "${per_byte[best/$shape]}" 3.5
done
for shape in "${shapes[@]}"; do
  judged "instructions per byte, portable, $shape" "${per_byte[portable/$shape]}" 12
done
for shape in "${shapes[@]}"; do
  judged "peak RSS KiB, 1 MiB $shape" "${rss_small[$shape]}" 8192
  judged "peak RSS KiB, 256 MiB $shape" "${rss_big[$shape]}" 8192
  judged "  growth from 1 to 256 MiB, KiB" "$((rss_big[$shape] - rss_small[$shape]))" 512
done
[[ -z $portable_note ]] || echo "portable level$portable_note"
exit "$missed"
