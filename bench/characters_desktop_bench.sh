#!/usr/bin/env bash
# What the program costs on a desktop: the real program on a private 1920×1080 desktop session
# with a compositing manager (tests/e2e/session.sh), in one of three scenes; CPU of the main
# process and of each of its web processes over SECONDS, and the PSS of each at the end.
# A measurement, not a test.
#   [BENCH_SCENE=walking|resting|library] characters_desktop_bench.sh PROGRAM CATALOG [N] [SECONDS]
# Scenes (BENCH_SCENE, or --scene NAME before the other arguments):
#   walking  N built-in characters with pet mode on along the bottom, living as they do
#            (walks, naps, reactions), library closed. The default. BENCH_WALK=always makes
#            their walk endless and their first state, with no moment of their own that
#            stops it, so that all N walk all the time. BENCH_STILL=K keeps the last K of
#            them where they are put (pet mode off) while the others move.
#   resting  N built-in characters placed and resting, library closed: pet mode off (the
#            user's "stay where I put you"), or BENCH_REST=paused for paused characters.
#   library  nothing placed; the library window opened by a second launch, as from the
#            desktop's menu, then left alone (no input). BENCH_WELCOME=shown keeps the
#            first-run welcome over it (default: dismissed). BENCH_FOCUS=away gives the focus
#            to an xterm opened over a corner of it afterwards.
# Other settings: BENCH_FPS (the frame cap, default: the program's own), BENCH_WEATHER (default
# "off"; "winter" adds the falling snow and the drifts of the top stage), BENCH_XTERM=1 opens
# an xterm first (a window top to walk and pile snow on), BENCH_RUNS (default 1) measures that
# many windows of SECONDS one after the other and prints the median of the totals,
# BENCH_SCREENSHOT=FILE takes a picture of the screen at the end (BENCH_SHOTS=N: N pictures a
# third of a second apart, FILE-1.png …, to look for trails behind moving content).
# BENCH_FRAMES=1 prints how many frames WebKit composited per second (its own count, every 5 s
# of each view) during each run. TUMBLEBY_RENDERING passes through to the program; its
# rendering line is printed at the end.
set -euo pipefail
scene=${BENCH_SCENE:-walking}
if [ "${1:-}" = --scene ]; then scene=$2; shift 2; fi
program=$1 catalog=$2 count=${3:-5} seconds=${4:-60}
runs=${BENCH_RUNS:-1}
case "$scene" in walking|resting|library) ;; *) echo "unknown scene: $scene (walking, resting, library)" >&2; exit 2 ;; esac
[ "$scene" = library ] && count=0
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/stage_lib.sh"
source "$here/cpu_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
python3 - "$data/settings.json" <<PY
import json, sys
settings = {"weather": "${BENCH_WEATHER:-off}", "themeRev": 1, "locale": "en",
            "onboardingDone": "${BENCH_WELCOME:-dismissed}" != "shown"}
if "${BENCH_FPS:-}": settings["fpsCap"] = int("${BENCH_FPS:-0}")
json.dump(settings, open(sys.argv[1], "w"))
PY
printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
  >"$data/install.json"
number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
python3 "$here/place_characters.py" "$catalog" "display-$number" "$count" "$scene" "${BENCH_REST:-still}" "${BENCH_WALK:-}" "${BENCH_STILL:-0}" \
  >"$data/overlays.json"
if [ -n "${BENCH_XTERM:-}" ]; then
  e2e_spawn xterm xterm -geometry 100x20+500+500
  timeout 10 bash -c 'until xdotool search --class xterm >/dev/null 2>&1; do sleep 0.1; done'
fi
[ -n "${BENCH_FRAMES:-}" ] && export WEBKIT_SHOW_FPS=5
e2e_spawn app "$program"
app=$E2E_LAST_PID
if [ "$scene" = library ]; then
  e2e_wait_line "$E2E_DIR/app.err" '\] distribution: ' 30 || { cat "$E2E_DIR/app.err" >&2; exit 1; }
  # A second launch hands over to the running program, which opens (or raises) the library.
  "$program" >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.err" || true
  e2e_wait_line "$E2E_DIR/app.err" '\] library window created' 30 || { cat "$E2E_DIR/app.err" >&2; exit 1; }
  xdotool search --sync --name '^Tumbleby$' >/dev/null
  if [ "${BENCH_FOCUS:-}" = away ]; then
    timeout 10 tail -f /dev/null || true
    e2e_spawn away xterm -geometry 40x10+0+0 -title away
    timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" >/dev/null
  fi
else
  e2e_wait_line "$E2E_DIR/app.err" 'stage stage-0-top created on ' 30 || { cat "$E2E_DIR/app.err" >&2; exit 1; }
fi
# Let the pages boot and the characters settle before measuring.
timeout 10 tail -f /dev/null || true

totals=()
for (( run = 1; run <= runs; run++ )); do
  pids="$app $(e2e_descendants "$app")"
  declare -A before=()
  for pid in $pids; do before[$pid]=$(bench_ticks_of "$pid"); done
  frames_from=$(wc -l <"$E2E_DIR/app.err")
  timeout "$seconds" tail -f /dev/null || true
  total=0
  total_pss=0
  echo "scene: $scene${BENCH_WALK:+ (walk: $BENCH_WALK)}${BENCH_STILL:+ (still: $BENCH_STILL)}, characters: $count, fps cap: ${BENCH_FPS:-default}, weather: ${BENCH_WEATHER:-off}," \
    "welcome: ${BENCH_WELCOME:-dismissed}, focus: ${BENCH_FOCUS:-library}, run $run of $runs, ${seconds} s," \
    "1920x1080, compositing manager: xcompmgr, load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for pid in $pids; do
    if [ ! -e "/proc/$pid" ]; then
      echo "process $pid ended during the run: its time is not counted"
      continue
    fi
    used=$(( $(bench_ticks_of "$pid") - ${before[$pid]:-0} ))
    total=$((total + used))
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total_pss=$((total_pss + pss))
    printf '%-22s pid %-7s cpu %6s%% of one core   pss %7.1f MB\n' "$(cat /proc/$pid/comm 2>/dev/null)" "$pid" \
      "$(bench_percent "$used" "$seconds")" "$(awk -v k="$pss" 'BEGIN {print k / 1024}')"
  done
  printf 'all processes          cpu %6s%% of one core   pss %7.1f MB\n' "$(bench_percent "$total" "$seconds")" "$(awk -v k="$total_pss" 'BEGIN {print k / 1024}')"
  totals+=("$total")
  if [ -n "${BENCH_FRAMES:-}" ]; then
    { tail -n +"$((frames_from + 1))" "$E2E_DIR/app.err" | grep -o 'FPS: [0-9.]*' || true; } | awk '{print $2}' | sort -n |
      awk '{a[NR] = $1} END {if (NR) printf "frames per second (WebKit): median %.1f, lowest %.1f, highest %.1f of %d counts\n", a[int((NR + 1) / 2)], a[1], a[NR], NR; else print "frames per second (WebKit): no count"}'
  fi
  unset before
done
if [ "$runs" -gt 1 ]; then
  median=$(bench_median "${totals[@]}")
  echo "median of $runs runs, all processes: cpu $(bench_percent "$median" "$seconds")% of one core"
fi
grep -h '^\[tumbleby [0-9:.]*\] rendering: ' "$E2E_DIR/app.err" || true
if [ -n "${BENCH_SCREENSHOT:-}" ]; then
  if [ -n "${BENCH_SHOTS:-}" ]; then
    for i in $(seq "$BENCH_SHOTS"); do import -window root "${BENCH_SCREENSHOT%.png}-$i.png"; sleep 0.33; done
  else
    import -window root "$BENCH_SCREENSHOT"
  fi
fi
