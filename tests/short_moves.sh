#!/usr/bin/env bash
# Runs the converter on generated country files, once plainly and once
# with every read and write of the fault-injecting build moving a random
# part of what it asks for (CTYCONV_SHORT_MOVES), and requires the same
# console, status and VEXA.NEW. Every other file gets one byte changed,
# so that refused files are held to the same.
#
#   short_moves.sh [EMULATOR...] GENERATOR PLAIN_BINARY FAULTY_BINARY
set -u
source "$(dirname "$(realpath "$0")")/plain_and_short.sh"
args=("$@")
n=${#args[@]}
emulator=("${args[@]:0:n-3}")
generate=$(realpath "${args[n-3]}")
plain=$(realpath "${args[n-2]}")
faulty=$(realpath "${args[n-1]}")
enter_scratch
failed=0
files=0

for ((seed = 1; seed <= 200; seed++)); do
  new_pair
  shape=()
  ((seed % 2)) && shape=(--real-shaped)
  # Sizes from a few hundred bytes to past two read blocks.
  bytes=$(((seed * 7919) % (seed % 10 == 0 ? 700000 : 40000) + 300))
  "${emulator[@]}" "$generate" "${shape[@]}" "$bytes" "$seed" > plain/CTY.DAT
  if ((seed % 4 >= 2)); then
    at=$(((seed * 104729) % $(stat -c %s plain/CTY.DAT)))
    printf 'x' | dd of=plain/CTY.DAT bs=1 seek="$at" conv=notrunc status=none
  fi
  copy_input
  run_in plain timeout 20 "${emulator[@]}" "$plain"
  run_in short env CTYCONV_SHORT_MOVES="$seed" timeout 20 "${emulator[@]}" "$faulty"
  files=$((files + 1))
  differs=$(first_difference)
  if [[ -n $differs ]]; then
    echo "FAIL seed $seed, $bytes bytes: $differs differs"
    failed=$((failed + 1))
  fi
done
echo "$files files, $failed differ"
((failed == 0))
