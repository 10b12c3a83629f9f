#!/usr/bin/env bash
# Makes each file operation of a real run fail in turn, with the
# fault-injecting build of the converter, and checks that the run ends
# cleanly there: the run-time error line with the right number as the last
# console line, that number as exit status, the country file unchanged, an
# existing target unchanged when the fault comes before it is created, and
# otherwise the target exactly as far as it was written.
#
#   fault_walk.sh [EMULATOR...] FAULTY_BINARY
#
# EMULATOR runs a binary built for another processor (qemu-user, say).
#
# The input is larger than one read block and its target larger than one
# write, so the walk meets several reads in each pass and several writes.
set -u
# The runs happen in other folders, so the program's path is pinned.
bin=("${@:1:$#-1}" "$(realpath "${!#}")")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
passed=0

header='Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:'
line='    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2,Y3,Y4,Y5,Y6,Y7,'
{
  printf '%s\r\n' "$header"
  for ((i = 0; i < 30000; i++)); do printf '%s\r\n' "$line"; done
  printf '    Y8,Y9;\r\n'
} > CTY.DAT
printf 'old target\r\n' > OLD.NEW

# run FAULT: runs in a fresh folder; leaves out/ with console (standard
# output and error in order), status, trace and the folder's files.
run() {
  rm -rf out && mkdir -p out/work
  cp CTY.DAT out/work/CTY.DAT
  cp OLD.NEW out/work/VEXA.NEW
  TZ=UTC touch -d '1996-03-07 12:00' out/work/CTY.DAT
  (cd out/work && TZ=UTC CTYCONV_TRACE=../trace CTYCONV_FAULT="$1" "${bin[@]}" > ../console 2>&1 < /dev/null)
  echo $? > out/status
  touch out/trace
}

fail() {
  echo "  $*"
  ok=0
}

# check FAULT STATUS CONSOLE-FILE TARGET-FILE [TRACE-LINES]
check() {
  ok=1
  [[ $(cat out/status) == "$2" ]] || fail "status $(cat out/status), expected $2"
  cmp -s "$3" out/console || fail "console: $(tail -n 1 out/console)"
  cmp -s "$4" out/work/VEXA.NEW || fail "VEXA.NEW: $(stat -c %s out/work/VEXA.NEW) bytes, expected $(stat -c %s "$4")"
  cmp -s CTY.DAT out/work/CTY.DAT || fail "CTY.DAT changed"
  if [[ -n ${5:-} ]] && ! cmp -s <(cut -d' ' -f1,2 good/trace | head -n "$5") <(cut -d' ' -f1,2 out/trace); then
    fail "file operations after the fault: $(tail -n 1 out/trace)"
  fi
  if ((ok)); then passed=$((passed + 1)); echo "ok   $1"
  else failed=$((failed + 1)); echo "FAIL $1"; fi
}

run ""
rm -rf good && mv out good
check_good() { cmp -s good/console "$1" && cmp -s good/work/VEXA.NEW "$2"; }
if [[ $(cat good/status) != 0 ]] || ! grep -q '^Conversion ready' good/console; then
  echo "FAIL the run without a fault"; cat good/console; exit 1
fi
reads=$(grep -c '^read' good/trace)
writes=$(grep -c '^write' good/trace)
if ((reads < 6 || writes < 2)); then
  echo "FAIL the walk meets too few operations: $reads reads, $writes writes"; exit 1
fi

declare -A code=([open]=13 [create]=30 [read]=5 [write]=28 [close]=4)
declare -A seen=()
step=0
before_create=1
before_date=1
written=0
while read -r kind file bytes; do
  step=$((step + 1))
  seen[$kind]=$((${seen[$kind]:-0} + 1))
  n=${seen[$kind]}
  head -n $((before_date ? 1 : 2)) good/console > expected.console
  if [[ $kind == date ]]; then
    # The date query never stops the run: the zero date stands in.
    run "date $n 5"
    sed 's/07\.03\.1996/00.00.1980/' good/console > expected.console
    sed 's/07\.03\.1996/00.00.1980/' good/work/VEXA.NEW > expected.target
    check "date $n 5" 0 expected.console expected.target
    before_date=0
    continue
  fi
  if ((before_create)); then cp OLD.NEW expected.target
  else head -c "$written" good/work/VEXA.NEW > expected.target; fi

  cp expected.console expected.fault
  printf 'Runtime error %03d at %s %s.\n' "${code[$kind]}" "$kind" "$file" >> expected.fault
  run "$kind $n ${code[$kind]}"
  check "$kind $n ${code[$kind]}" "${code[$kind]}" expected.fault expected.target "$step"

  if [[ $kind == write ]]; then
    cp expected.console expected.fault
    printf 'Runtime error 101 at write %s.\n' "$file" >> expected.fault
    head -c $((written + bytes / 2)) good/work/VEXA.NEW > expected.target
    run "write $n short"
    check "write $n short" 101 expected.fault expected.target "$step"
    written=$((written + bytes))
  fi
  # An interrupted call is tried again, except close, which may already
  # have released the descriptor.
  if [[ $kind != close && $n == 1 ]]; then
    run "$kind 1 4"
    check "$kind 1 4" 0 good/console good/work/VEXA.NEW
  fi
  [[ $kind == create ]] && before_create=0
done < good/trace

echo "$passed passed, $failed failed"
((failed == 0))
