#!/usr/bin/env bash
# Under Wine: ctyconv.exe started as Explorer starts a double-clicked
# program (wine start /unix), in a console window of its own on an Xvfb
# display, with keys typed into that window. Checks what the window shows
# (read by console_text.exe), what the run writes, that the window waits
# for Enter before it closes, and the exit status.
#
#   own_window.sh CTYCONV.EXE CONSOLE_TEXT.EXE
#
# WINEPREFIX must name a prefix that starts. The script stops that
# prefix's wineserver before and after: Wine's desktop, started without a
# display, opens no console windows. When no console window can be opened
# at all (no Xvfb, no display driver), it says so and passes.
set -u
cases=$(cd "$(dirname "$0")/cases" && pwd)
exe=$(realpath "$1")
console_text=$(realpath "$2")
scratch=$(mktemp -d)
xvfb=
stop() {
  wineserver -k 2> /dev/null
  wineserver -w 2> /dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2> /dev/null
  rm -rf "$scratch"
}
trap stop EXIT

skip() {
  echo "skip own-window runs: $1"
  exit 0
}

command -v Xvfb > /dev/null && command -v xdotool > /dev/null || skip "Xvfb or xdotool missing"
# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || skip "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=:$(cat "$scratch/display")
wineserver -k 2> /dev/null
wineserver -w 2> /dev/null

window=
# The X window of the console whose title holds $1, within 20 seconds.
find_window() {
  window=$(timeout 20 xdotool search --sync --name "$1" 2> /dev/null | head -1)
  [[ -n $window ]]
}

# A console window at all: cmd.exe in one of its own, closed again.
(cd "$scratch" && exec timeout 60 wine start /wait cmd.exe < /dev/null > /dev/null 2>&1) &
probe=$!
find_window 'cmd.exe' || { kill "$probe" 2> /dev/null; skip "Wine opens no console window on $DISPLAY"; }
xdotool type --window "$window" exit 2> /dev/null
xdotool key --window "$window" Return 2> /dev/null
wait "$probe"

failed=0
passed=0
fail() {
  echo "  $1"
  ok=0
}

# Waits up to 20 seconds for the window to show exactly the text of file $1.
screen_shows() {
  local deadline=$((SECONDS + 20))
  while ((SECONDS < deadline)); do
    timeout 10 wine "$console_text" ctyconv.exe "$scratch/screen" > /dev/null 2>&1 &&
      cmp -s "$1" "$scratch/screen" && return 0
    sleep 0.5
  done
  echo "  the window shows:"
  sed 's/^/    /' "$scratch/screen" 2> /dev/null
  echo "  not:"
  sed 's/^/    /' "$1"
  return 1
}

# Waits up to 10 seconds for the run to end, and gives its status.
run_status() {
  for _ in $(seq 100); do
    kill -0 "$run" 2> /dev/null || break
    sleep 0.1
  done
  kill -0 "$run" 2> /dev/null && { kill "$run"; echo "still running"; return; }
  wait "$run"
  echo $?
}

# One double-clicked run: starts ctyconv.exe beside the files of case $2
# (its setup run and CTY.DAT dated as run_cases.sh does), then for each screen given, waits
# for the window to show it and types the keys that follow it.
#   double_click NAME CASE [SCREEN KEYS]...
# The last screen must be the one that asks for Enter to close: the run
# must still wait there a second later, and end once Enter is typed.
double_click() {
  name=$1
  ok=1
  work=$scratch/$name
  mkdir -p "$work"
  cp -a "$cases/$2/in/." "$work/"
  [[ -f $cases/$2/setup ]] && (cd "$work" && bash "$cases/$2/setup")
  cp "$exe" "$work/ctyconv.exe"
  TZ=UTC touch -d '1996-03-07 12:00' "$work/CTY.DAT"
  shift 2
  (cd "$work" && TZ=UTC exec timeout 60 wine start /wait /unix ./ctyconv.exe < /dev/null > /dev/null 2>&1) &
  run=$!
  if ! find_window 'ctyconv.exe'; then
    fail "no console window stayed open"
  else
    while (($# >= 2)); do
      printf '%s\n' "$1" > "$scratch/expected"
      screen_shows "$scratch/expected" || { ok=0; break; }
      if [[ $2 == Enter ]]; then
        # The last screen: the window must not close by itself.
        sleep 1
        kill -0 "$run" 2> /dev/null || fail "the window closed before Enter was typed"
      fi
      for key in $2; do
        case $key in
          Enter) xdotool key --window "$window" Return 2> /dev/null ;;
          ctrl+*) xdotool key --window "$window" "$key" 2> /dev/null ;;
          *) xdotool type --window "$window" "$key" 2> /dev/null ;;
        esac
      done
      shift 2
    done
  fi
  status=$(run_status)
  [[ $status == "$expected_status" ]] || fail "status $status, expected $expected_status"
  if [[ -n $expected_target ]]; then
    cmp -s "$expected_target" "$work/VEXA.NEW" || fail "VEXA.NEW differs from $expected_target"
  elif [[ -f $work/VEXA.NEW ]]; then
    fail "VEXA.NEW written"
  fi
  if ((ok)); then passed=$((passed + 1)); echo "ok   $name"
  else failed=$((failed + 1)); echo "FAIL $name"; fi
}

refused='Conversion of CTY.DAT (by CT QX7R) for LUMAlog
Format of CTY.DAT unknown.
First error indicated at line nr 4
Programu aborted...
Line 4 is longer than 82 characters.
ctyconv --fold converts country files with lines of up to 255 characters and com
ment lines that begin with #.
Convert it with long lines folded, as ctyconv --fold does? [Y/n]'
folded='Conversion of CTY.DAT (by CT QX7R) for LUMAlog
Date stamp of original CTY.DAT -  07.03.1996
Conversion ready ->  VEXA.NEW  60 prefix. writen.
Rename VEXA.NEW to VEXA.DAT and replace it in VEXAlog directory'
close='Press Enter to close this window.'

expected_status=0 expected_target=$cases/fold_converts_todays_layout/VEXA.NEW
double_click todays_file_answered_with_enter fold_refused_without_fold \
  "$refused" Enter "$refused"$'\n'"$folded"$'\n'"$close" Enter

expected_status=0 expected_target=
double_click todays_file_answered_with_n fold_refused_without_fold \
  "$refused" "n Enter" "$refused n"$'\n'"$close" Enter

# Ctrl+Z, a console's end of input, is no yes either.
double_click todays_file_answered_with_ctrl_z fold_refused_without_fold \
  "$refused" "ctrl+z Enter" "$refused ^Z"$'\n'"$close" Enter

expected_status=$(cat "$cases/target_is_a_folder/status.win32") expected_target=
double_click run_time_error_waits target_is_a_folder \
  "Conversion of CTY.DAT (by CT QX7R) for LUMAlog
Date stamp of original CTY.DAT -  07.03.1996
$(cat "$cases/target_is_a_folder/errors.win32")
$close" Enter

echo "$passed passed, $failed failed"
((failed == 0))
