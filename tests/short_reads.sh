#!/usr/bin/env bash
# The product's own code, not a test build, with every read of CTY.DAT
# cut short by a preloaded library: generated files larger than a read
# block must give the console, status and VEXA.NEW of a plain run. The
# program links the C library in, so BINARY is the same code linked
# with it loaded (ctyconv_loaded).
#
#   short_reads.sh SHIM GENERATOR BINARY
set -u
source "$(dirname "$(realpath "$0")")/plain_and_short.sh"
shim=$(realpath "$1")
generate=$(realpath "$2")
bin=$(realpath "$3")
enter_scratch
failed=0
for shape in --real-shaped ""; do
  for bytes in 300000 2000000; do
    for read_size in 1 5 4093; do
      new_pair
      # shellcheck disable=SC2086
      "$generate" $shape "$bytes" 7 > plain/CTY.DAT
      copy_input
      run_in plain timeout 60 "$bin"
      # The library into the program alone, not into timeout.
      run_in short timeout 60 env LD_PRELOAD="$shim" SHORT_READ_BYTES="$read_size" "$bin"
      name="${shape:-long lists} $bytes bytes, reads of $read_size"
      # These files all convert, so a VEXA.NEW must be there.
      if [[ -e plain/VEXA.NEW && -z $(first_difference) ]]; then
        echo "ok   $name"
      else
        echo "FAIL $name: $(head -c 200 short/console)"
        failed=$((failed + 1))
      fi
    done
  done
done
((failed == 0))
