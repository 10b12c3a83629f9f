#!/usr/bin/env bash
# bench/io_floor's system calls: the bench divides the converter's time by
# its time, so it must read its input twice and write the output's size,
# all in 256 KiB blocks, no more and no less.
#   io_floor_test.sh IO_FLOOR
# Without strace only the output's size is checked, and the test reports
# itself skipped (77).
set -euo pipefail
floor=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
here=$(pwd -P)
block=262144
have_strace=1
command -v strace > /dev/null || have_strace=0
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
# Calls of one kind on one file whose line matches a pattern; strace -y
# names each call's file, which leaves out the loader's reads.
calls() { grep -c "^$1([0-9]*<$here/$2>, .*${3:-}" trace || true; }  # call, file, pattern

# input bytes, bytes written, reads, writes
rows=(
  "0 0 2 0"
  "1 1 4 1"
  "$block $block 4 1"
  "$((block + 1)) $((block + 1)) 6 2"
  "600000 $((4 * block)) 8 4"
  "$((3 * block - 1)) 100 8 1"
)
for row in "${rows[@]}"; do
  read -r input bytes reads writes <<< "$row"
  rm -f in out trace
  head -c "$input" /dev/urandom > in
  if ((have_strace)); then
    # LeakSanitizer cannot run under a tracer; the sanitized build's leak
    # check is the rest of its tests' business.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -qq -y -s 0 -o trace -e trace=read,write "$floor" in out "$bytes" ||
      { fail "row '$row': status $?"; continue; }
    all_reads=$(calls read in)
    got_reads=$(calls read in ", $block) *= ")
    got_writes=$(calls write out)
    big_writes=$(calls write out ", $block) *= $block\$")
    ((got_reads == reads && all_reads == reads)) ||
      fail "row '$row': $all_reads reads, $got_reads of them of $block bytes; want $reads"
    ((got_writes == writes && big_writes >= writes - 1)) ||
      fail "row '$row': $got_writes writes, $big_writes of them of $block bytes; want $writes"
  else
    "$floor" in out "$bytes" || { fail "row '$row': status $?"; continue; }
  fi
  [[ $(stat -c %s out) == "$bytes" ]] || fail "row '$row': output of $(stat -c %s out) bytes"
done

# A run that cannot read its input fails before creating the output; bad
# arguments fail alike.
for arguments in "missing out 10" "in out 12x" "in out -1" "in out"; do
  rm -f out
  : > in
  status=0
  # shellcheck disable=SC2086
  "$floor" $arguments 2> /dev/null || status=$?
  ((status == 2)) || fail "arguments '$arguments': status $status, want 2"
  [[ ! -e out ]] || fail "arguments '$arguments': output created"
done

((failed == 0)) || exit 1
((have_strace)) || { echo "strace missing: system calls not checked" >&2; exit 77; }
