#!/usr/bin/env bash
# What walking characters cost the whole program: the real program on a private 1920×1080
# desktop session with a compositing manager (tests/e2e/session.sh), N built-in characters
# walking along the bottom at the default frame cap; CPU of the main process and of each of
# its web processes over SECONDS, and the PSS of each at the end. A measurement, not a test.
#   [BENCH_WEATHER=winter] characters_desktop_bench.sh PROGRAM CATALOG [N] [SECONDS]
# BENCH_WEATHER is the weather setting (default "off"); "winter" adds the falling snow and the
# drifts of the top stage. BENCH_XTERM=1 opens an xterm first (a window top to walk and pile
# snow on); BENCH_SCREENSHOT=FILE takes a picture of the screen at the end (BENCH_SHOTS=N: N
# pictures a third of a second apart, FILE-1.png …, to look for trails behind moving content).
# BENCH_FPS is the frame cap (default 30, the program's default). BENCH_LIBRARY=1 makes it a first run, so the library window opens too (with N=0 it is all
# there is). TUMBLEBY_RENDERING
# passes through to the program.
set -euo pipefail
program=$1 catalog=$2 count=${3:-5} seconds=${4:-60}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/stage_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
printf '{"weather": "%s", "themeRev": 1, "fpsCap": %s}' "${BENCH_WEATHER:-off}" "${BENCH_FPS:-30}" >"$data/settings.json"
if [ -z "${BENCH_LIBRARY:-}" ]; then
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$data/install.json"
fi
number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
python3 "$here/place_characters.py" "$catalog" "display-$number" "$count" >"$data/overlays.json"
if [ -n "${BENCH_XTERM:-}" ]; then
  e2e_spawn xterm xterm -geometry 100x20+500+500
  timeout 10 bash -c 'until xdotool search --class xterm >/dev/null 2>&1; do sleep 0.1; done'
fi
e2e_spawn app "$program"
app=$E2E_LAST_PID
ready='stage stage-0-top created on '
[ -n "${BENCH_LIBRARY:-}" ] && ready='library window created'
e2e_wait_line "$E2E_DIR/app.err" "$ready" 30 || { cat "$E2E_DIR/app.err" >&2; exit 1; }
# Let the page boot and the characters settle into walking before measuring.
timeout 10 tail -f /dev/null || true

descendants() { local p; for p in $(pgrep -P "$1" || true); do echo "$p"; descendants "$p"; done; }
ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
pids="$app $(descendants "$app")"
declare -A before
for pid in $pids; do before[$pid]=$(ticks_of "$pid"); done
timeout "$seconds" tail -f /dev/null || true
hz=$(getconf CLK_TCK)
total=0
total_pss=0
echo "characters: $count, weather: ${BENCH_WEATHER:-off}, ${seconds} s, 1920x1080, compositing manager: xcompmgr"
for pid in $pids; do
  used=$(( $(ticks_of "$pid") - ${before[$pid]:-0} ))
  total=$((total + used))
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  total_pss=$((total_pss + pss))
  printf '%-22s pid %-7s cpu %6.1f%% of one core   pss %7.1f MB\n' "$(cat /proc/$pid/comm 2>/dev/null)" "$pid" \
    "$(awk -v t="$used" -v h="$hz" -v s="$seconds" 'BEGIN {print 100 * t / h / s}')" "$(awk -v k="$pss" 'BEGIN {print k / 1024}')"
done
printf 'all processes          cpu %6.1f%% of one core   pss %7.1f MB\n' \
  "$(awk -v t="$total" -v h="$hz" -v s="$seconds" 'BEGIN {print 100 * t / h / s}')" "$(awk -v k="$total_pss" 'BEGIN {print k / 1024}')"
grep -h '^\[tumbleby [0-9:.]*\] rendering: ' "$E2E_DIR/app.err" || true
if [ -n "${BENCH_SCREENSHOT:-}" ]; then
  if [ -n "${BENCH_SHOTS:-}" ]; then
    for i in $(seq "$BENCH_SHOTS"); do import -window root "${BENCH_SCREENSHOT%.png}-$i.png"; sleep 0.33; done
  else
    import -window root "$BENCH_SCREENSHOT"
  fi
fi
