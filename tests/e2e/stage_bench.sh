#!/usr/bin/env bash
# What the stage loops cost on a real X server with N other windows and nothing moving: the
# desktop readers per call, then the CPU of the program's threads over SECONDS.
#   stage_bench.sh PROBE [N] [SECONDS]      (not a CTest test: a measurement)
probe=$1 count=${2:-50} seconds=${3:-60}
source "$(dirname "$0")/stage_lib.sh"
E2E_SCREEN=3840x1080x24 e2e_session_start
for i in $(seq 1 "$count"); do
  e2e_spawn "other$i" xmessage -geometry "+$(( (i * 37) % 3400 ))+$(( (i * 53) % 900 ))" "window $i"
done
timeout 60 bash -c "until [ \$(xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x) -ge $count ]; do sleep 0.2; done"
# Weather on, a walking pet: both stages want platforms and cursor events.
STAGE_WEATHER=winter stage_start "$probe" "$(stage_overlay pet false true)" --time-queries 1

grep '^BENCH' "$E2E_DIR/probe.out"

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
declare -A before
for task in /proc/"$PROBE_PID"/task/*; do before[$task]=$(cpu_of "$task/stat"); done
web_pids=$(pgrep -P "$PROBE_PID" || true)
declare -A web_before
for pid in $web_pids; do web_before[$pid]=$(cpu_of "/proc/$pid/stat"); done
total_before=$(cpu_of "/proc/$PROBE_PID/stat")
timeout "$seconds" tail -f /dev/null || true
total_after=$(cpu_of "/proc/$PROBE_PID/stat")
for task in /proc/"$PROBE_PID"/task/*; do
  name=$(cat "$task/comm")
  case $name in tumbleby-*)
    used=$(( $(cpu_of "$task/stat") - ${before[$task]:-0} ))
    echo "thread $name: $(awk -v t="$used" -v h="$ticks" -v s="$seconds" 'BEGIN {printf "%.3f%%", 100 * t / h / s}') of one core" ;;
  esac
done
echo "main process: $(awk -v t=$((total_after - total_before)) -v h="$ticks" -v s="$seconds" 'BEGIN {printf "%.3f%%", 100 * t / h / s}') of one core"
for pid in $web_pids; do
  used=$(( $(cpu_of "/proc/$pid/stat") - ${web_before[$pid]:-0} ))
  echo "child $(cat /proc/$pid/comm 2>/dev/null): $(awk -v t="$used" -v h="$ticks" -v s="$seconds" 'BEGIN {printf "%.3f%%", 100 * t / h / s}') of one core"
done
