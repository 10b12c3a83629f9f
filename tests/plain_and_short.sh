# shellcheck shell=bash
# Sourced by the tests that hold a run to a plain one: the folders plain/
# and short/ in the current folder, the same CTY.DAT in both, dated
# alike, and each run's console (both streams) and status kept beside its
# VEXA.NEW.

# Moves into a scratch folder of its own, removed when the test ends;
# arguments that are paths must be made absolute before.
enter_scratch() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cd "$scratch" || exit
}

# Empties both folders; the caller then writes plain/CTY.DAT and calls
# copy_input.
new_pair() { rm -rf plain short && mkdir plain short; }

copy_input() {
  cp plain/CTY.DAT short/CTY.DAT
  touch -d '1996-03-07 12:00' plain/CTY.DAT short/CTY.DAT
}

# run_in FOLDER COMMAND...: the command in FOLDER, in UTC, with no input.
run_in() {
  local folder=$1
  shift
  (cd "$folder" && TZ=UTC "$@" > console 2>&1 < /dev/null
   echo $? > status)
}

# The first of console, status and VEXA.NEW that the two runs left
# differently, or nothing; a file neither left is alike.
first_difference() {
  local file
  for file in console status VEXA.NEW; do
    if [[ -e plain/$file || -e short/$file ]] && ! cmp -s "plain/$file" "short/$file"; then
      echo "$file"
      return
    fi
  done
}
