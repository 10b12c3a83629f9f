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
  for ((i = 0; i < 7000; i++)); do printf '%s\r\n' "$line"; done
  printf '    Y8,Y9;\r\n'
} > CTY.DAT
printf 'old target\r\n' > OLD.NEW

# run FAULT [BEFORE]: runs in a fresh folder, with the command BEFORE
# planned before a call (see CTYCONV_BEFORE); leaves out/ with console
# (standard output and error in order), status, trace and the folder's
# files. A run that waits is stopped and fails.
run() {
  rm -rf out && mkdir -p out/work
  cp CTY.DAT out/work/CTY.DAT
  cp OLD.NEW out/work/VEXA.NEW
  TZ=UTC touch -d '1996-03-07 12:00' out/work/CTY.DAT
  (cd out/work && TZ=UTC CTYCONV_TRACE=../trace CTYCONV_FAULT="$1" CTYCONV_BEFORE="${2:-}" \
    timeout 20 "${bin[@]}" > ../console 2>&1 < /dev/null)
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

declare -A code=([open]=13 [create]=30 [identity]=75 [lock]=11 [truncate]=27 [flags]=22
  [read]=5 [write]=28 [close]=4)
# The calls that make up an open or create report as that operation.
declare -A operation=([identity]=open [lock]=create [truncate]=create [flags]=create)
# The calls a signal can interrupt, which are tried again.
declare -A retried=([open]=1 [create]=1 [truncate]=1 [read]=1 [write]=1)
declare -A seen=()
step=0
before_create=1
before_date=1
input_identities=0
written=0
cut_short=0  # the write before was cut short: the next goes on with it
while read -r kind file bytes asked; do
  step=$((step + 1))
  seen[$kind]=$((${seen[$kind]:-0} + 1))
  n=${seen[$kind]}
  head -n $((before_date ? 1 : 2)) good/console > expected.console
  # The date is what the second open of CTY.DAT found of the file, so the
  # date line follows that call.
  if [[ $kind == identity && $file == CTY.DAT ]]; then
    input_identities=$((input_identities + 1))
    ((input_identities == 2)) && before_date=0
  fi
  if ((before_create)); then cp OLD.NEW expected.target
  else head -c "$written" good/work/VEXA.NEW > expected.target; fi

  location="${operation[$kind]:-$kind} $file"
  [[ $kind == identity && $file == VEXA.NEW ]] && location="create $file"
  # A disk found full when a write goes on after one cut short is the
  # short write of a full disk.
  status=${code[$kind]}
  [[ $kind == write ]] && ((cut_short)) && status=101
  cp expected.console expected.fault
  printf 'Runtime error %03d at %s.\n' "$status" "$location" >> expected.fault
  run "$kind $n ${code[$kind]}"
  check "$kind $n ${code[$kind]}" "$status" expected.fault expected.target "$step"

  if [[ $kind == write ]] && ((asked >= 2)); then
    # A write cut short goes on with the rest; only a disk that then has
    # no room makes it the short write of a full disk.
    run "write $n half"
    check "write $n half" 0 good/console good/work/VEXA.NEW
    cp expected.console expected.fault
    printf 'Runtime error 101 at write %s.\n' "$file" >> expected.fault
    head -c $((written + asked / 2)) good/work/VEXA.NEW > expected.target
    run "write $n full"
    { head -n "$step" good/trace; echo "write $file"; } > expected.trace
    check "write $n full" 101 expected.fault expected.target
    cmp -s <(cut -d' ' -f1,2 expected.trace) <(cut -d' ' -f1,2 out/trace) ||
      { echo "  file operations after the fault: $(tail -n 1 out/trace)"; failed=$((failed + 1)); }
  fi
  if [[ $kind == write ]]; then
    written=$((written + bytes))
    cut_short=$((bytes < asked))
  fi
  # An interrupted call is tried again, except close, which may already
  # have released the descriptor.
  if [[ -n ${retried[$kind]:-} && $n == 1 ]]; then
    run "$kind 1 4"
    check "$kind 1 4" 0 good/console good/work/VEXA.NEW
  fi
  # Without locks on the file system the run goes on unguarded.
  if [[ $kind == lock ]]; then
    for unlocked in 37 95; do
      run "lock 1 $unlocked"
      check "lock 1 $unlocked" 0 good/console good/work/VEXA.NEW
    done
  fi
  # VEXA.NEW keeps its old bytes until it is truncated.
  [[ $kind == truncate ]] && before_create=0
done < good/trace

# The input changed while the run reads it. Each replacement is taken
# between the passes (renamed over CTY.DAT before the second open, or a
# FIFO or device put in its place) and during the conversion (copied over
# it after the conversion's first block). Only the same bytes again may
# finish; otherwise the run ends with 100 and no fixed section or trailer.
cp CTY.DAT same
sed '$ s/Y9;/Y7;/' CTY.DAT > changed
: > empty
{ cat CTY.DAT; printf '\r\n'; } > grown
check_reads=$(awk '/^open/ { opens++ } opens == 1 && /^read/ { reads++ } END { print reads }' good/trace)
trailer='# VEXA CONTEST LOG by QZ3TV (eof data_file)'

# changed NAME STATUS LOCATION: the run's end after the input changed.
changed() {
  ok=1
  [[ $(cat out/status) == "$2" ]] || fail "status $(cat out/status), expected $2"
  if [[ $2 == 0 ]]; then
    cmp -s good/console out/console || fail "console: $(tail -n 1 out/console)"
    cmp -s good/work/VEXA.NEW out/work/VEXA.NEW || fail "VEXA.NEW differs from a plain run's"
  else
    # A failed open comes before the date line.
    { head -n $([[ $3 == open* ]] && echo 1 || echo 2) good/console
      echo "Runtime error 100 at $3."; } > expected.fault
    cmp -s expected.fault out/console || fail "console: $(tail -n 1 out/console)"
    ! grep -q "$trailer" out/work/VEXA.NEW || fail "VEXA.NEW has the trailer"
  fi
  if ((ok)); then passed=$((passed + 1)); echo "ok   $1"
  else failed=$((failed + 1)); echo "FAIL $1"; fi
}

for file in same changed empty grown; do
  status=100
  [[ $file == same ]] && status=0
  run "" "open 2 cp $scratch/$file CTY.DAT.new && touch -r CTY.DAT CTY.DAT.new && mv CTY.DAT.new CTY.DAT"
  changed "$file renamed over the input between the passes" $status "read CTY.DAT"
  run "" "read $((check_reads + 2)) cp $scratch/$file CTY.DAT"
  changed "$file copied over the input during the conversion" $status "read CTY.DAT"
done
run "" "open 2 rm CTY.DAT && mkfifo CTY.DAT"
changed "a FIFO in the input's place between the passes" 100 "open CTY.DAT"
run "" "open 2 ln -sf /dev/zero CTY.DAT"
changed "a link to /dev/zero in the input's place between the passes" 100 "open CTY.DAT"

# A second run starts while the first writes: it fails without touching
# VEXA.NEW, and the first finishes a whole target.
run "" "write 1 env -u CTYCONV_FAULT -u CTYCONV_TRACE timeout 20 ${bin[*]} > ../second 2>&1; echo \$? >> ../second"
{ head -n 2 good/console; echo "Runtime error 011 at create VEXA.NEW."; echo 11; } > expected.second
check "a second run while the first holds VEXA.NEW" 0 good/console good/work/VEXA.NEW
ok=1
cmp -s expected.second out/second || fail "second run: $(tail -n 2 out/second | head -n 1)"
if ((ok)); then passed=$((passed + 1)); echo "ok   the second run ends with 011"
else failed=$((failed + 1)); echo "FAIL the second run ends with 011"; fi

# fresh: a clean folder in out/ for the runs below.
fresh() {
  rm -rf out && mkdir -p out/work
  cp CTY.DAT out/work/CTY.DAT
  TZ=UTC touch -d '1996-03-07 12:00' out/work/CTY.DAT
}

# Standard streams closed at start: no file may take their place, or the
# console text flushed before an error line, or the error line itself,
# would go into VEXA.NEW.
# Whole writes here, so that the second write starts a buffer of its own.
first_write=$(awk '/^write/ { print $4; exit }' good/trace)
head -c "$first_write" good/work/VEXA.NEW > expected.target
for closed in '<&- >&- 2>&-' '<&- 2>&-'; do
  fresh
  (cd out/work && exec > /dev/null && eval "exec $closed" && TZ=UTC CTYCONV_FAULT="write 2 28" CTYCONV_SHORT_MOVES= timeout 20 "${bin[@]}")
  echo $? > out/status
  : > out/console
  : > expected.console
  check "write 2 28 with $closed" 28 expected.console expected.target
done

# A size limit the target has reached: the next write is refused (27)
# instead of the process ending by SIGXFSZ. Standard output is a pipe,
# which the limit does not touch.
fresh
(cd out/work && set -o pipefail && (ulimit -f 0 && TZ=UTC timeout 20 "${bin[@]}" < /dev/null 2>&1) | cat > ../console)
echo $? > out/status
{ head -n 2 good/console; echo "Runtime error 027 at write VEXA.NEW."; } > expected.console
: > expected.target
check "a file-size limit of 0" 27 expected.console expected.target

echo "$passed passed, $failed failed"
((failed == 0))
