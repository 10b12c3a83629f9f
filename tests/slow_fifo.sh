#!/usr/bin/env bash
# VEXA.NEW a FIFO whose reader takes its bytes slowly, in small pieces,
# while the run is stopped and continued (as Ctrl-Z and fg do), which cuts
# pipe writes short: the reader must get exactly the bytes that a run
# writing a plain file leaves, and the run must end as that one does.
#
#   slow_fifo.sh [EMULATOR...] BINARY
set -u
bin=("${@:1:$#-1}" "$(realpath "${!#}")")
scratch=$(mktemp -d)
trap 'kill "${pids[@]}" 2> /dev/null; rm -rf "$scratch"' EXIT
pids=()
cd "$scratch"

header='Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:'
line='    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2,Y3,Y4,Y5,Y6,Y7,'
mkdir plain fifo
{
  printf '%s\r\n' "$header"
  for ((i = 0; i < 12000; i++)); do printf '%s\r\n' "$line"; done
  printf '    Y8,Y9;\r\n'
} > plain/CTY.DAT
cp plain/CTY.DAT fifo/CTY.DAT
touch -d '1996-03-07 12:00' plain/CTY.DAT fifo/CTY.DAT

(cd plain && TZ=UTC timeout 20 "${bin[@]}" > console 2>&1 < /dev/null; echo $? > status)

mkfifo fifo/VEXA.NEW
# 4 KiB at a time with a pause between, so that the pipe stays full and
# each of the run's writes waits for room many times.
(: > fifo/read
 while dd bs=4096 count=1 iflag=fullblock status=none of=fifo/piece && [[ -s fifo/piece ]]; do
   cat fifo/piece >> fifo/read
   sleep 0.002
 done) < fifo/VEXA.NEW &
pids+=($!)
# The program itself in the background, so that the stops reach it; a
# watchdog ends a run that hangs.
(cd fifo && exec env TZ=UTC "${bin[@]}" > console 2>&1 < /dev/null) &
run=$!
pids+=($run)
(sleep 60 && kill -KILL "$run") > /dev/null 2>&1 &
pids+=($!)
for ((i = 0; i < 40; i++)); do
  sleep 0.02
  kill -STOP "$run" 2> /dev/null
  sleep 0.01
  kill -CONT "$run" 2> /dev/null
done
wait "$run"
echo $? > fifo/status
wait "${pids[0]}"

failed=0
for file in console status; do
  cmp -s "plain/$file" "fifo/$file" || { echo "FAIL $file differs: $(cat "fifo/$file")"; failed=1; }
done
cmp -s plain/VEXA.NEW fifo/read ||
  { echo "FAIL the reader got $(stat -c %s fifo/read) bytes, a file $(stat -c %s plain/VEXA.NEW)"; failed=1; }
((failed == 0)) && echo "ok   the slow reader got the bytes of a plain run"
((failed == 0))
