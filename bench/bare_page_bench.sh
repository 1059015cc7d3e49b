#!/usr/bin/env bash
# The floor beside characters_desktop_bench.sh: what a bare page costs that draws the same scene
# in the same drawing (TUMBLEBY_RENDERING passes through), on the same private 1920×1080
# desktop session with a compositing manager, in one full-screen transparent window of the
# platform layer's test host. CPU of the host and its web processes over SECONDS.
# A measurement, not a test.
#   bare_page_bench.sh E2E_HOST SEED_DIR [SECONDS]
# Scene: BENCH_WALKERS (default 5) of the built-in walk drawings moving along the bottom at
# 50 px/s, stepped BENCH_FPS (default 30) times a second; BENCH_SNOW=N adds a full-screen canvas
# of N flakes stepped BENCH_SNOW_FPS (default 15) times a second. BENCH_RUNS as in
# characters_desktop_bench.sh (the median of the totals).
set -euo pipefail
host=$1 seed=$2 seconds=${3:-60}
runs=${BENCH_RUNS:-1}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/session.sh"
source "$here/cpu_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
pages="$E2E_DIR/pages"
mkdir -p "$pages" "$E2E_DIR/data"
cp "$here/bare_page/bare_stage.html" "$here/bare_page/bare_stage.js" "$pages/"
sprites=pal-walk.svg,cat-walk.svg,robot-walk.svg,dog-walk.svg,bunny-walk.svg
for sprite in ${sprites//,/ }; do cp "$seed/$sprite" "$pages/"; done
query="walkers=${BENCH_WALKERS:-5}&fps=${BENCH_FPS:-30}&snow=${BENCH_SNOW:-0}&snow_fps=${BENCH_SNOW_FPS:-15}&sprites=$sprites"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --wait-compositor \
  --window "label=stage-0-top;page=/bare_stage.html?$query;frame=0,0,1920,1080;transparent;undecorated;nofocus;above;input=none"
app=$E2E_LAST_PID
e2e_wait_line "$E2E_DIR/host.out" '^READY ' 30 || { cat "$E2E_DIR/host.err" >&2; exit 1; }
timeout 5 tail -f /dev/null || true

totals=()
for (( run = 1; run <= runs; run++ )); do
  pids="$app $(e2e_descendants "$app")"
  declare -A before=()
  for pid in $pids; do before[$pid]=$(bench_ticks_of "$pid"); done
  timeout "$seconds" tail -f /dev/null || true
  total=0
  echo "bare page: $query, run $run of $runs, ${seconds} s, 1920x1080, load: $(cut -d' ' -f1-3 /proc/loadavg)"
  for pid in $pids; do
    [ -e "/proc/$pid" ] || continue
    used=$(( $(bench_ticks_of "$pid") - ${before[$pid]:-0} ))
    total=$((total + used))
    printf '%-22s pid %-7s cpu %6s%% of one core\n' "$(cat /proc/$pid/comm 2>/dev/null)" "$pid" "$(bench_percent "$used" "$seconds")"
  done
  printf 'all processes          cpu %6s%% of one core\n' "$(bench_percent "$total" "$seconds")"
  totals+=("$total")
  unset before
done
if [ "$runs" -gt 1 ]; then
  median=$(bench_median "${totals[@]}")
  echo "median of $runs runs, all processes: cpu $(bench_percent "$median" "$seconds")% of one core"
fi
grep -h 'rendering: ' "$E2E_DIR/host.err" "$E2E_DIR/host.out" 2>/dev/null | head -n 1 || true
