#!/usr/bin/env bash
# Benchmark, not a timed test: two transparent stage windows animating five sprites each,
# once with one shared web process and once with a process each. Prints the frame rate of
# every window and the number of web processes; passes when every window reported.
#   shared_process_bench_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
for mode in shared separate; do
  flag=""
  [ "$mode" = shared ] && flag=";shared"
  e2e_spawn "host-$mode" "$host" --pages "$pages" --data "$E2E_DIR/data" --wait-compositor \
    --window "label=stage-0-normal;page=/anim.html;frame=0,0,640,300;transparent;undecorated;nofocus;input=none$flag" \
    --window "label=stage-0-top;page=/anim.html;frame=0,400,640,300;transparent;undecorated;nofocus;above;input=none$flag"
  pid=$E2E_LAST_PID
  out="$E2E_DIR/host-$mode.out"
  e2e_wait_line "$out" '^LOG stage-0-normal \{"fps"' 60 || { cat "$E2E_DIR/host-$mode.err"; exit 1; }
  e2e_wait_line "$out" '^LOG stage-0-top \{"fps"' 60 || { cat "$E2E_DIR/host-$mode.err"; exit 1; }
  processes=$(ps --ppid "$pid" -o comm= | grep -c WebKitWebProces || true)
  echo "$mode: web processes $processes; $(grep '"fps"' "$out" | sed 's/^LOG //' | tr '\n' ' ')"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
echo "PASS"
