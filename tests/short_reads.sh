#!/usr/bin/env bash
# The product itself, not a test build, with every read of CTY.DAT cut
# short by a preloaded library: generated files larger than a read block
# must give the console, status and VEXA.NEW of a plain run.
#
#   short_reads.sh SHIM GENERATOR BINARY
set -u
shim=$(realpath "$1")
generate=$(realpath "$2")
bin=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
run() {  # folder [read size]
  local preload=()
  # Into the program alone, not into timeout.
  [[ -n ${2:-} ]] && preload=(env LD_PRELOAD="$shim" SHORT_READ_BYTES="$2")
  (cd "$1" && TZ=UTC timeout 60 "${preload[@]}" "$bin" > console 2>&1 < /dev/null
   echo $? > status)
}
for shape in --real-shaped ""; do
  for bytes in 300000 2000000; do
    for read_size in 1 5 4093; do
      rm -rf plain short && mkdir plain short
      # shellcheck disable=SC2086
      "$generate" $shape "$bytes" 7 > plain/CTY.DAT
      cp plain/CTY.DAT short/CTY.DAT
      touch -d '1996-03-07 12:00' plain/CTY.DAT short/CTY.DAT
      run plain
      run short "$read_size"
      name="${shape:-long lists} $bytes bytes, reads of $read_size"
      if cmp -s plain/console short/console && cmp -s plain/status short/status &&
        cmp -s plain/VEXA.NEW short/VEXA.NEW; then
        echo "ok   $name"
      else
        echo "FAIL $name: $(head -c 200 short/console)"
        failed=$((failed + 1))
      fi
    done
  done
done
((failed == 0))
