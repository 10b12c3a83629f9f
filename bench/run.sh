#!/usr/bin/env bash
# The whole-process benchmark: measures ctyconv against its targets and
# against release 1.1.0, and exits 1 when a target is missed.
#
#   bench/run.sh [-DNAME=VALUE]... [ROUNDS]
#   bench/run.sh --smoke
#
# ROUNDS timed rounds, default 11 (at least 5). -D options go to this
# tree's two builds, which then get build folders of their own
# (build/bench+...), so that the plain build folders keep their cache.
# --smoke runs every step once on small files and exits 0 whatever the
# figures: CI's check that the bench still builds and runs.
#
# Three builds: this tree's from the bench preset (its best kernel level on
# this processor), the same with CTYCONV_PORTABLE_ONLY=ON (an x86-64
# binary with only the portable level), and release 1.1.0 (commit 63d5c2f,
# from git archive, with its own default preset) in build/bench/v1.1.0,
# built once and kept. The figures:
#   - on 256 MiB of each shape (--real-shaped, and the generator's long
#     exact-call lists): ctyconv against 1.1.0, against `tr -d '\032'` and
#     against the I/O floor (bench/io_floor: the input read twice and
#     VEXA.NEW's size written, in 256 KiB blocks), one run of each command
#     a round;
#   - a real-size file (355 KB, --real-shaped) against
#     `dd if=CTY.DAT of=X bs=1M`, wall and CPU time, in batches of runs of
#     one command, 1.1.0 beside;
#   - the system calls of a run on the real-size file (strace -f);
#   - instructions per input byte (callgrind, 32 MiB of each shape) for the
#     whole process net of a run on an empty file, for each build; the
#     check and conversion passes' inclusive counts as information;
#   - peak resident memory on 1 MiB and 256 MiB, and its growth between.
# Every timed command starts with all outputs deleted and the file system
# synced, the input in the page cache from a round that is not counted;
# the commands take turns, each round starting with the next one. A
# figure is the median over all rounds. Times come from bench/time_runs
# (wait4's resource use), so no performance counters are needed.
#
# Timings move with the load on the machine: compare figures from one run
# only. Instruction and system call counts do not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() { echo "usage: bench/run.sh [-DNAME=VALUE]... [ROUNDS] | --smoke" >&2; exit 2; }
options=() rounds=11 smoke=0
for argument in "$@"; do
  case $argument in
    --smoke) smoke=1 ;;
    -D?*=*) options+=("$argument") ;;
    *[!0-9]* | '') usage ;;
    *) rounds=$argument ;;
  esac
done
big_mib=256 counted_mib=32 batch=20  # batch: runs of the real-size file
if ((smoke)); then
  rounds=1 big_mib=4 counted_mib=1 batch=2
else
  ((rounds >= 5)) || { echo "at least 5 rounds" >&2; usage; }
fi
release=1.1.0 release_commit=63d5c2f
started="$(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

source tools/need-packages.sh
need_packages cmake ninja-build g++ libbenchmark-dev libgtest-dev libgmock-dev valgrind strace bc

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
cmake --build "$best_build" --target ctyconv generate_country_file time_runs io_floor > /dev/null
cmake --build "$portable_build" --target ctyconv > /dev/null
# An option the project does not declare stays UNINITIALIZED in the cache.
portable_note=
grep -q '^CTYCONV_PORTABLE_ONLY:BOOL=ON$' "$portable_build/CMakeCache.txt" ||
  portable_note=" (CTYCONV_PORTABLE_ONLY unknown to this tree: same code as the best level)"

# The release as it was tagged; only a missing binary builds it again.
release_tree=$root/build/bench/v$release
release_ctyconv=$release_tree/build/default/ctyconv
if [[ ! -x $release_ctyconv ]]; then
  git -C "$root" cat-file -e "$release_commit^{commit}" 2> /dev/null ||
    { echo "bench/run.sh: commit $release_commit ($release) is not in this repository" >&2; exit 2; }
  rm -rf "$release_tree"
  mkdir -p "$release_tree"
  git -C "$root" archive "$release_commit" | tar -x -C "$release_tree"
  (cd "$release_tree" && cmake --preset default > /dev/null &&
    cmake --build --preset default --target ctyconv > /dev/null)
fi

ctyconv=$best_build/ctyconv
portable_ctyconv=$portable_build/ctyconv
generate=$best_build/bench/generate_country_file
time_runs=$best_build/bench/time_runs
io_floor=$best_build/bench/io_floor

work=$best_build/runs
rm -rf "$work"
mkdir -p "$work/empty" "$work/real-size"
trap 'rm -rf "$work"' EXIT
: > "$work/empty/CTY.DAT"
# The generator writes in 1 MiB pieces: a file written in 4 KiB pieces
# reads back slower from the page cache, for every command alike.
"$generate" --real-shaped 355000 > "$work/real-size/CTY.DAT"
shapes=(real-shaped long-lists)
shape_flag() { if [[ $1 == real-shaped ]]; then echo --real-shaped; fi; }
for shape in "${shapes[@]}"; do
  for size in 1 "$counted_mib" "$big_mib"; do
    [[ -d $work/$shape/$size ]] && continue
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

# One timed command, RUNS runs in FOLDER: time_runs' lines. The floor
# writes output_bytes, VEXA.NEW's size on that folder's input. Error
# output goes to /dev/null for every command alike; a command that fails
# still stops the bench, with its status.
output_bytes=0
timed() {  # command, runs, folder
  local command=()
  case $1 in
    ctyconv) command=("$ctyconv") ;;
    release) command=("$release_ctyconv") ;;
    tr) command=(tr -d '\032' '<CTY.DAT' '>tr.out') ;;
    floor) command=("$io_floor" CTY.DAT floor.out "$output_bytes") ;;
    dd) command=(dd if=CTY.DAT of=X bs=1M status=none) ;;
  esac
  # The warnings on standard error would fill the bench's own output.
  "$time_runs" "$2" "$3" "${outputs[@]}" -- "${command[@]}" '2>/dev/null'
}
# Rounds of one timed call of each command, each round starting with the
# next command; a first round warms the page cache and is not kept. The
# lines of each command go to $work/NAME.runs.
rounds_of() {  # runs a call, folder, commands...
  local runs=$1 folder=$2
  shift 2
  local commands=("$@") n=$#
  for name in "${commands[@]}"; do : > "$work/$name.runs"; done
  for ((round = -1; round < rounds; round++)); do
    for ((i = 0; i < n; i++)); do
      local name=${commands[(round + 1 + i) % n]}
      if ((round < 0)); then
        timed "$name" "$runs" "$folder" > /dev/null
      else
        timed "$name" "$runs" "$folder" >> "$work/$name.runs"
      fi
    done
  done
}

# System calls: every line of strace -f but its notes (+++ exit, ---
# signal) and the second half of a call that another thread interrupted.
system_calls() {  # ctyconv, folder
  local trace=$work/strace.out
  (cd "$2" && rm -f VEXA.NEW && strace -f -qq -o "$trace" "$1" > /dev/null 2>&1)
  grep -cvE '^[0-9]+ +(\+\+\+|---) |<\.\.\. [a-z0-9_]+ resumed>' "$trace" || true
  rm -f "$trace"
}
calls=$(system_calls "$ctyconv" "$work/real-size")
release_calls=$(system_calls "$release_ctyconv" "$work/real-size")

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
builds=(best portable release)
declare -A program=([best]=$ctyconv [portable]=$portable_ctyconv [release]=$release_ctyconv)
declare -A per_byte check_per_byte convert_per_byte
for build in "${builds[@]}"; do
  read -r empty_total _ <<< "$(callgrind "${program[$build]}" "$work/empty")"
  for shape in "${shapes[@]}"; do
    read -r total check convert <<< "$(callgrind "${program[$build]}" "$work/$shape/$counted_mib")"
    bytes=$(stat -c %s "$work/$shape/$counted_mib/CTY.DAT")
    per_byte[$build/$shape]=$(per_input_byte "$total - $empty_total" "$bytes")
    check_per_byte[$build/$shape]=$(per_input_byte "$check" "$bytes")
    convert_per_byte[$build/$shape]=$(per_input_byte "$convert" "$bytes")
  done
done

# The real-size file: batches of runs.
real=$work/real-size
rounds_of "$batch" "$real" ctyconv release dd
for name in ctyconv release dd; do cp "$work/$name.runs" "$work/real.$name.runs"; done
real_wall=$(column 1 < "$work/real.ctyconv.runs" | median)
real_cpu=$(column 2 < "$work/real.ctyconv.runs" | median)
real_dd_wall=$(column 1 < "$work/real.dd.runs" | median)
real_dd_cpu=$(column 2 < "$work/real.dd.runs" | median)

# The big files: one run of each command a round.
declare -A to_release to_tr to_floor rss_small rss_big detail same
for shape in "${shapes[@]}"; do
  big=$work/$shape/$big_mib
  rss_small[$shape]=$(timed ctyconv 1 "$work/$shape/1" | column 3)
  # Untimed: the floor's output size, and whether 1.1.0 writes the same.
  timed release 1 "$big" > /dev/null
  mv "$big/VEXA.NEW" "$work/release.VEXA.NEW"
  timed ctyconv 1 "$big" > /dev/null
  output_bytes=$(stat -c %s "$big/VEXA.NEW")
  same[$shape]=yes
  cmp -s "$big/VEXA.NEW" "$work/release.VEXA.NEW" || same[$shape]=NO
  rm -f "$work/release.VEXA.NEW"
  rounds_of 1 "$big" ctyconv release tr floor
  c_wall=$(column 1 < "$work/ctyconv.runs" | median)
  to_release[$shape]="$(ratio "$c_wall" "$(column 1 < "$work/release.runs" | median)")"
  to_tr[$shape]=$(ratio "$c_wall" "$(column 1 < "$work/tr.runs" | median)")
  to_floor[$shape]=$(ratio "$c_wall" "$(column 1 < "$work/floor.runs" | median)")
  rss_big[$shape]=$(column 3 < "$work/ctyconv.runs" | sort -n | tail -1)
  detail[$shape]="input $(stat -c %s "$big/CTY.DAT") bytes, VEXA.NEW $output_bytes bytes (the same from $release: ${same[$shape]}); wall medians (least-most):
  ctyconv $(spread 1 "$work/ctyconv.runs"), CPU $(spread 2 "$work/ctyconv.runs")
  $release   $(spread 1 "$work/release.runs"), CPU $(spread 2 "$work/release.runs")
  tr      $(spread 1 "$work/tr.runs")
  floor   $(spread 1 "$work/floor.runs")"
done

echo "started $started; ended $(date -u '+%H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
((smoke)) && echo "smoke run: every step once on small files; its figures say nothing about speed"
echo "cores: $(nproc), $rounds rounds; this tree at $(git -C "$root" describe --always --dirty 2> /dev/null || echo "(not a git tree)"), $release at $release_commit"
echo "builds: $best_build, $portable_build${options[*]+ (${options[*]})}, $release_tree"
echo "real-size: input $(stat -c %s "$real/CTY.DAT") bytes, $((rounds * batch)) runs each; wall medians (least-most):"
echo "  ctyconv $(spread 1 "$work/real.ctyconv.runs"), CPU $(spread 2 "$work/real.ctyconv.runs")"
echo "  $release   $(spread 1 "$work/real.release.runs"), CPU $(spread 2 "$work/real.release.runs")"
echo "  dd      $(spread 1 "$work/real.dd.runs"), CPU $(spread 2 "$work/real.dd.runs")"
echo "real-size system calls: ctyconv $calls, $release $release_calls"
for shape in "${shapes[@]}"; do
  echo "$shape $big_mib MiB: ${detail[$shape]}"
done
for shape in "${shapes[@]}"; do
  for build in "${builds[@]}"; do
    # A pass whose function the binary does not have is left out.
    passes=
    [[ ${check_per_byte[$build/$shape]} == 0.00 ]] ||
      passes+=", check pass (CheckCountryFile) ${check_per_byte[$build/$shape]}"
    [[ ${convert_per_byte[$build/$shape]} == 0.00 ]] ||
      passes+=", conversion (ConvertEntries) ${convert_per_byte[$build/$shape]}"
    name=$build
    [[ $build == release ]] && name="$release, best"
    echo "$shape $counted_mib MiB, $name level: instructions per byte ${per_byte[$build/$shape]}$passes"
  done
done

missed=0
echo
row() { printf '%-46s %9s %9s  %-6s  %s\n' "$@" | sed 's/ *$//'; }
judged() {  # figure, measured, target, note
  local result=met
  (($(echo "$2 <= $3" | bc -l))) || { result=MISSED; missed=1; }
  row "$1" "$2" "<= $3" "$result" "${4:-}"
}
row figure measured target result
for shape in "${shapes[@]}"; do
  judged "$big_mib MiB / $release, $shape" "${to_release[$shape]}" 0.80
done
for shape in "${shapes[@]}"; do
  judged "$big_mib MiB / I/O floor, $shape" "${to_floor[$shape]}" 2.2
done
for shape in "${shapes[@]}"; do
  judged "$big_mib MiB / tr -d '\\032', $shape" "${to_tr[$shape]}" 0.40
done
judged "real-size / dd, wall" "$(ratio "$real_wall" "$real_dd_wall")" 1.0
judged "real-size / dd, CPU" "$(ratio "$real_cpu" "$real_dd_cpu")" 1.0
judged "system calls, real-size run" "$calls" 45 "($release: $release_calls)"
for shape in "${shapes[@]}"; do
  judged "instructions per byte, portable, $shape" "${per_byte[portable/$shape]}" 10 \
    "(best level ${per_byte[best/$shape]}, $release ${per_byte[release/$shape]})"
done
for shape in "${shapes[@]}"; do
  judged "peak RSS KiB, 1 MiB $shape" "${rss_small[$shape]}" 8192
  judged "peak RSS KiB, $big_mib MiB $shape" "${rss_big[$shape]}" 8192
  judged "  growth from 1 to $big_mib MiB, KiB" "$((rss_big[$shape] - rss_small[$shape]))" 512
done
[[ -z $portable_note ]] || echo "portable level$portable_note"
((smoke)) && exit 0
exit "$missed"
