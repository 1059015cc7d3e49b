#!/usr/bin/env bash
# The round trip of `get_state` from a stage page in the real program, a measurement, not a
# test: 1, 5 and 50 built-in characters, walking and then placed and resting, each in a start
# of its own on a private 1920×1080 session (tests/e2e/session.sh). The preloaded probe
# (bench/program_probe.cpp) makes CALLS calls one after the other from the first stage's page
# through its own transport, RUNS times, SETTLE seconds after the characters show; printed:
# the median, p99 and max of each run, with the machine's load.
#   get_state_bench.sh PROGRAM PROBE CATALOG [COUNTS] [SCENES]
#   (COUNTS "1 5 50", SCENES "walking resting"; BENCH_CALLS 1000, BENCH_RUNS 3, BENCH_SETTLE 10)
set -euo pipefail
program=$(realpath "$1") probe=$(realpath "$2") catalog=$(realpath "$3")
counts=${4:-1 5 50} scenes=${5:-walking resting}
calls=${BENCH_CALLS:-1000} runs=${BENCH_RUNS:-3} settle=${BENCH_SETTLE:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/stage_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
data="$XDG_DATA_HOME/app.tumbleby.desktop"
display="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
load() { cut -d' ' -f1-3 /proc/loadavg; }
pause() { timeout "$1" tail -f /dev/null || true; }
# wait_after FILE LINES PATTERN: waits for a line matching PATTERN after the first LINES lines.
wait_after() {
  local fd tail_pid
  exec {fd}< <(exec timeout 600 tail -n +"$(($2 + 1))" -F "$1" 2>/dev/null)
  tail_pid=$!
  grep -E -m1 -q -- "$3" <&"$fd" || true
  kill "$tail_pid" 2>/dev/null || true
  exec {fd}<&-
}

start=0
for scene in $scenes; do
  for count in $counts; do
    start=$((start + 1))
    rm -rf "$data"
    e2e_program_data '{"weather": "off", "themeRev": 1, "onboardingDone": true}'
    if [ "$scene" = walking ]; then
      python3 "$here/place_characters.py" "$catalog" "$display" "$count" walking "" always >"$data/overlays.json"
    else
      python3 "$here/place_characters.py" "$catalog" "$display" "$count" resting >"$data/overlays.json"
    fi
    out="$E2E_DIR/probe-$start.txt"
    : >"$out"
    e2e_spawn "app-$start" env TUMBLEBY_PROBE_OUT="$out" TUMBLEBY_PROBE_COMMAND=get_state \
      TUMBLEBY_PROBE_ROUND_TRIPS="$calls" ${BENCH_ENV:-} LD_PRELOAD="$probe" "$program"
    app=$E2E_LAST_PID
    e2e_wait_line "$out" '^mark [0-9]+ stage-placed$' 90 || { cat "$E2E_DIR/app-$start.err" >&2; exit 1; }
    pause "$settle"
    for run in $(seq 1 "$runs"); do
      lines=$(wc -l <"$out")
      kill -USR2 "$app"
      wait_after "$out" "$lines" '^round_trips '
      read -r _ _ n median p99 max _ <<<"$(grep '^round_trips ' "$out" | sed -n "${run}p")"
      printf '%-8s %3s characters, run %s: %s calls, median %7.1f µs, p99 %8.1f µs, max %8.1f µs (load %s)\n' \
        "$scene" "$count" "$run" "$n" "$median" "$p99" "$max" "$(load)"
    done
    below=$(e2e_descendants "$app")
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    for pid in $below; do timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; done
  done
done
