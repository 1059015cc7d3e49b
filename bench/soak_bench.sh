#!/usr/bin/env bash
# A soak of the real program, a measurement, not a test: 50 characters walking, 50 other
# windows that move and are replaced, second launches, and command round trips from the first
# stage's page, for MINUTES minutes (10 unless told) on a private 1920×1080 session
# (tests/e2e/session.sh), with the probe preloaded (bench/program_probe.cpp) for the round trips.
# Every minute it prints the memory of each process (the kernel's PSS, and the PSS counted among
# the program's processes alone, bench/own_pss.py) and the latency of that minute's commands, so
# growth shows. Over 10 minutes: 200 second launches and 15,000 calls of get_state.
#   soak_bench.sh PROGRAM PROBE CATALOG [MINUTES]   (SOAK_CALLS: calls a minute, 1500; SOAK_ENV: more
#   environment for the program, such as ASAN_OPTIONS for a sanitizer build; SOAK_KERNEL_PSS=1: the
#   kernel's PSS only, for a sanitizer build)
set -euo pipefail
program=$(realpath "$1") probe=$(realpath "$2") catalog=$(realpath "$3") minutes=${4:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/stage_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
display="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
load() { cut -d' ' -f1-3 /proc/loadavg; }
pause() { timeout "$1" tail -f /dev/null || true; }

calls_per_minute=${SOAK_CALLS:-1500} windows=50
e2e_program_data '{"weather": "off", "themeRev": 1, "onboardingDone": true}'
python3 "$here/place_characters.py" "$catalog" "$display" 50 >"$data/overlays.json"
placed=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["overlays"]))' "$data/overlays.json")

probe_out="$E2E_DIR/probe.txt"
: >"$probe_out"
e2e_spawn app env TUMBLEBY_PROBE_OUT="$probe_out" TUMBLEBY_PROBE_COMMAND=get_state \
  TUMBLEBY_PROBE_ROUND_TRIPS="$calls_per_minute" ${SOAK_ENV:-} LD_PRELOAD="$probe" "$program"
app=$E2E_LAST_PID
e2e_wait_line "$probe_out" '^mark [0-9]+ stage-placed$' 60 || { cat "$E2E_DIR/app.err" >&2; exit 1; }
echo "== $placed characters placed; $windows windows; $minutes minutes (load: $(load))"

# The other windows: small xterms at random places, moved and replaced by the churn below.
declare -a window_pids=()
new_window() {
  e2e_spawn "window-$1" xterm -geometry "40x8+$((RANDOM % 1700))+$((RANDOM % 900))" -title "soak $1"
  window_pids[$1]=$E2E_LAST_PID
}
for i in $(seq 0 $((windows - 1))); do new_window "$i"; done

# One churn step a second, bounded by the soak's length: five windows move, every sixth second
# one is replaced, every third second the program is launched a second time.
churn() {
  local step id xid launches=0
  for step in $(seq 1 $((minutes * 60))); do
    for _ in 1 2 3 4 5; do
      id=$((RANDOM % windows))
      xid=$(xdotool search --pid "${window_pids[id]}" 2>/dev/null | head -n1 || true)
      [ -n "$xid" ] && xdotool windowmove "$xid" $((RANDOM % 1700)) $((RANDOM % 900)) 2>/dev/null || true
    done
    if [ $((step % 6)) = 0 ]; then
      id=$((RANDOM % windows))
      kill "${window_pids[id]}" 2>/dev/null || true
      new_window "$id"
    fi
    if [ $((step % 3)) = 0 ]; then
      # In the background: a second launch takes seconds on a loaded machine, which would
      # stretch the churn's step. The steps still take longer than a second there (the xdotool
      # calls): 44 launches in 10 minutes at a load of 30 to 50, where 200 are meant.
      timeout 20 "$program" >/dev/null 2>&1 &
      launches=$((launches + 1))
      echo "$launches" >"$E2E_DIR/launches"
    fi
    pause 1
  done
}
churn &
churn_pid=$!
E2E_PIDS+=("$churn_pid")

# The program's processes: itself and its web processes.
processes() {
  echo "$app"
  e2e_descendants "$app" | while read -r pid; do
    case "$(ps -o comm= -p "$pid" 2>/dev/null)" in WebKit*) echo "$pid" ;; esac
  done
}
memory() {
  if [ -n "${SOAK_KERNEL_PSS:-}" ]; then
    # The kernel's figure only: own_pss.py reads every mapped page, which takes minutes on a
    # sanitizer build's shadow memory.
    local pid
    for pid in $(processes); do
      printf '    %-22s pid %-7s pss %7.1f MB\n' "$(ps -o comm= -p "$pid")" "$pid" \
        "$(awk '/^Pss:/ {print $2 / 1024}' "/proc/$pid/smaps_rollup")"
    done
    return
  fi
  python3 "$here/own_pss.py" $(processes) | while read -r name pid own pss _; do
    printf '    %-22s pid %-7s pss %7.1f MB   counted alone %7.1f MB\n' "$name" "$pid" \
      "$(awk -v k="$pss" 'BEGIN {print k / 1024}')" "$(awk -v k="$own" 'BEGIN {print k / 1024}')"
  done
}

echo "== minute 0 (load: $(load))"
memory
for minute in $(seq 1 "$minutes"); do
  started=$SECONDS
  mark=$(grep -c '^round_trips ' "$probe_out" || true)
  kill -USR2 "$app"
  deadline=$((SECONDS + 55))
  until [ "$(grep -c '^round_trips ' "$probe_out" || true)" -gt "$mark" ]; do
    [ "$SECONDS" -lt "$deadline" ] || break
    e2e_wait_line "$probe_out" '^round_trips ' 1 || true
  done
  result=$(grep '^round_trips ' "$probe_out" | tail -n1)
  left=$((60 - (SECONDS - started)))
  [ "$left" -gt 0 ] && pause "$left"
  echo "== minute $minute (load: $(load); second launches so far: $(cat "$E2E_DIR/launches" 2>/dev/null || echo 0))"
  if [ "$(grep -c '^round_trips ' "$probe_out" || true)" -gt "$mark" ]; then
    read -r _ _ n median p99 max mean <<<"$result"
    echo "    get_state: $n round trips, median $median µs, p99 $p99 µs, max $max µs, mean $mean µs"
  else
    echo "    get_state: the round trips did not end within the minute"
  fi
  memory
done
kill -0 "$app" || { echo "the program ended during the soak" >&2; exit 1; }
grep -c 'stage .* its web process ended' "$E2E_DIR/app.err" | sed 's/^/  stage web process ends seen: /' || true
echo "== done (load: $(load))"
