#!/usr/bin/env bash
# A SIGTERM at each moment of the real program's start-up (a logout while it starts) ends it
# within a second (LIMIT_MS), with status 0, after "bye", with the stores written by the exit: the
# analytics queue holds "session_end". The moments, each a line the program logs there, with a
# fresh data directory each time:
#   - first run: the stores just loaded, the set-up half done, the library window being opened
#     by the start-up rule, the library window just made;
#   - a later run with a character placed: its stage just made, and the library window being
#     opened for a second launch that came while the program started.
# The preloaded probe (stop_probe.cpp) sends the signal as the line is written, and holds a
# worker that wrote it until the event loop has ended, so the step's next main-thread work
# meets a loop that is gone.
# LIMIT_MS is the longest exit allowed, 1000 unless told: a sanitizer build's exit also waits
# for the start-up work in flight (the built-in catalogue's parse), several times slower there.
#   startup_stop.sh PROGRAM PROBE CATALOG [LIMIT_MS]
set -euo pipefail
program=$1 probe=$(realpath "$2") catalog=$3 limit=${4:-1000}
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
display="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
# No request leaves the machine: the web service is behind a proxy that refuses at once.
export https_proxy=http://127.0.0.1:9
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

fresh_data() {
  rm -rf "$data"
  mkdir -p "$data"
  printf '{"locale": "en", "themeRev": 1, "weather": "off"}' >"$data/settings.json"
}

later_run_with_a_character() {
  fresh_data
  e2e_program_data
  python3 "$(dirname "$0")/../../bench/place_characters.py" "$catalog" "$display" 1 >"$data/overlays.json"
}

run=0
# stop_at LINE [BEFORE]: starts the program with the probe set to LINE, runs BEFORE (a
# function) once the set-up is under way, and checks how the program ended.
stop_at() {
  local at=$1 before=${2:-} name sent ended took status
  run=$((run + 1))
  name="run$run"
  start_probe "$name" env TUMBLEBY_STOP_AT="$at" LD_PRELOAD="$probe" "$program"
  local fd_var="${name}_fd" pid_var="${name}_pid"
  local fd=${!fd_var} pid=${!pid_var}
  if [ -n "$before" ]; then
    expect_line "$fd" "*] data dir *" 30
    "$before"
  fi
  expect_line "$fd" "stop-probe: SIGTERM at *" 60
  sent=${line##* }
  expect_line "$fd" "*] bye" 30
  wait "$pid" && status=0 || status=$?
  ended=$(date +%s%N)
  took=$(((ended - sent) / 1000000))
  [ "$status" = 0 ] || { echo "FAIL: stopped at '$at': exit status $status" >&2; exit 1; }
  grep -q '"session_end"' "$data/analytics-queue.json" ||
    { echo "FAIL: stopped at '$at': no session_end in the analytics queue" >&2; exit 1; }
  [ "$took" -lt "$limit" ] || { echo "FAIL: stopped at '$at': ended ${took} ms after the SIGTERM" >&2; exit 1; }
  echo "SIGTERM at '$at': ended after $took ms, status 0, stores written"
}

second_launch() { timeout 20 "$program" >/dev/null 2>&1 || true; }

for at in "] data dir " "] distribution: direct" "] opening the library window" "] library window created"; do
  fresh_data
  stop_at "$at"
done

later_run_with_a_character
stop_at " created on display-"
later_run_with_a_character
stop_at "] opening the library window" second_launch
