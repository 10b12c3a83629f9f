#!/usr/bin/env bash
# Runs the converter on every case folder and compares what it prints, its
# exit status and the files it leaves, byte for byte.
#
#   run_cases.sh [--windows] CASES_DIR COMMAND [ARGS...]
#
# --windows: the program is the Windows build (run under Wine, say). Its
# console and error lines end in CR LF, as a Windows console program's do,
# and a case's status.win32, errors.win32 and console.win32 replace
# status, errors and console, since failure numbers are Windows' own error
# codes and the usage points at README.txt there.
#
# A case folder holds:
#   in/       files copied into an empty working folder before the run
#   setup     optional bash lines run in the working folder after the copy;
#             what they leave running is stopped once the run has ended
#   args      optional arguments for the run, one line
#   console   expected standard output
#   errors    expected standard error (empty when absent)
#   status    expected exit status (0 when absent)
#   console.win32, errors.win32, status.win32  the same for the Windows
#             build, when it differs
#   fsize     optional file-size limit of the run in KiB (ulimit -f); the
#             program has to cope with SIGXFSZ itself, except under Wine,
#             which writes files of its own and gets the signal ignored
#   streams   optional words for the run's standard streams: no-stdin,
#             no-stdout, no-stderr (closed), broken-pipe (standard output
#             a pipe whose reader is gone)
#   posix-only  present when the case cannot apply to the Windows build
#   date      optional date for the country files (touch -d), in UTC
#   tz        optional TZ of the run, one line, UTC when absent
#   timeout   optional time limit of the run in seconds, 20 when absent
#   VEXA.NEW  expected target; when absent the target must be as it was
# Every country file is dated 7 March 1996, noon UTC, unless the case has
# a date, and runs use TZ=UTC unless the case has a tz. A run that has not
# ended in its time limit is stopped and fails.
set -u
windows=0
[[ ${1:-} == --windows ]] && { windows=1; shift; }
cases=$(cd "$1" && pwd)
shift
# The runs happen in other folders, so a relative program path is pinned.
[[ $1 == */* ]] && set -- "$(realpath "$1")" "${@:2}"
failed=0
passed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

same() {  # expected-file actual-file what
  if ! cmp -s "$1" "$2"; then
    echo "  $3 differs:"
    diff <(od -c "$1") <(od -c "$2") | head -8
    return 1
  fi
}

# The expected text of a console or error file: the platform's own variant
# when there is one, with the platform's line ends.
expected_text() {  # case file into
  local file=$1/$2
  ((windows)) && [[ -f $file.win32 ]] && file=$file.win32
  if [[ ! -f $file ]]; then : > "$3"
  elif ((windows)); then sed 's/$/\r/' "$file" > "$3"
  else cp "$file" "$3"; fi
}

# Runs the case in $case, the program being the arguments, from a fresh
# copy of its input in $work, with its console, errors and status in $out.
run_case() {
  mkdir -p "$work" "$out"
  [[ -d "$case/in" ]] && cp -a "$case/in/." "$work/"
  # Setup gets a process group of its own, for the stop after the run.
  setup_group=
  if [[ -f "$case/setup" ]]; then
    (cd "$work" && exec setsid bash "$case/setup") &
    setup_group=$!
    wait "$setup_group"
  fi
  date='1996-03-07 12:00'
  [[ -f "$case/date" ]] && date=$(cat "$case/date")
  find "$work" -maxdepth 1 -type f -iname cty.dat -exec env TZ=UTC touch -d "$date" {} +
  args=()
  [[ -f "$case/args" ]] && read -r -a args < "$case/args"
  streams=()
  [[ -f "$case/streams" ]] && read -r -a streams < "$case/streams"
  (
    cd "$work" || exit
    if [[ -f "$case/fsize" ]]; then
      ulimit -f "$(cat "$case/fsize")"
      ((windows)) && trap '' XFSZ
    fi
    exec > "$out/console" 2> "$out/errors" < /dev/null
    for stream in "${streams[@]}"; do
      case $stream in
        no-stdin) exec <&- ;;
        no-stdout) exec >&- ;;
        no-stderr) exec 2>&- ;;
        # The one reader holds the pipe open for the writer's open, then goes.
        broken-pipe) mkfifo "$out/pipe" && exec 3<> "$out/pipe" > "$out/pipe" 3<&- ;;
      esac
    done
    limit=20
    [[ -f "$case/timeout" ]] && limit=$(cat "$case/timeout")
    zone=UTC
    [[ -f "$case/tz" ]] && zone=$(cat "$case/tz")
    TZ=$zone timeout "$limit" "$@" "${args[@]}"
  )
  echo $? > "$out/status"
  [[ -n $setup_group ]] && kill -- -"$setup_group" 2> /dev/null
}

for case in "$cases"/*/; do
  name=$(basename "$case")
  if ((windows)) && [[ -f $case/posix-only ]]; then echo "skip $name"; continue; fi
  work="$scratch/$name/work"
  out="$scratch/$name/out"
  run_case "$@"
  # Wine's loader, a Linux program, now and then fails its own check as
  # it exits and says so on the standard error it shares with the program
  # ("Inconsistency detected by ld.so: dl-fini.c: ..."); ctyconv.exe
  # never writes that. Such a run says nothing of the program, so the case
  # runs once more from the start, and is judged on that run alone.
  loader_failure=$( ((windows)) && grep -m 1 '^Inconsistency detected by ld\.so' "$out/errors")
  if [[ -n $loader_failure ]]; then
    echo "  Wine's loader failed as it exited ($loader_failure); running $name again"
    rm -rf "${work:?}" "${out:?}"
    run_case "$@"
  fi

  ok=1
  expected_text "$case" console "$out/expected_console"
  same "$out/expected_console" "$out/console" console || ok=0
  expected_text "$case" errors "$out/expected_errors"
  same "$out/expected_errors" "$out/errors" errors || ok=0
  status_file=$case/status
  ((windows)) && [[ -f $case/status.win32 ]] && status_file=$case/status.win32
  expected_status=0
  [[ -f $status_file ]] && expected_status=$(cat "$status_file")
  if [[ $(cat "$out/status") != "$expected_status" ]]; then
    echo "  status $(cat "$out/status"), expected $expected_status"
    ok=0
  fi
  if [[ -f "$case/VEXA.NEW" ]]; then same "$case/VEXA.NEW" "$work/VEXA.NEW" VEXA.NEW || ok=0
  elif [[ -f "$case/in/VEXA.NEW" ]]; then same "$case/in/VEXA.NEW" "$work/VEXA.NEW" "kept VEXA.NEW" || ok=0
  elif [[ -f "$work/VEXA.NEW" && ! -L "$work/VEXA.NEW" ]]; then echo "  VEXA.NEW written"; ok=0; fi
  for input in "$case"/in/*; do
    [[ -f "$input" && $(basename "$input") != VEXA.NEW ]] && { same "$input" "$work/$(basename "$input")" "input $(basename "$input")" || ok=0; }
  done

  if ((ok)); then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
done
echo "$passed passed, $failed failed"
((failed == 0))
