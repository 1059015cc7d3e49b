#!/usr/bin/env bash
# A window whose web process ends (killed here by its process id) reports it, loads its page
# again in a new process, and that page talks to the native side as before.
#   web_process_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --window "label=library;page=/acl.html;size=400,300"
host_pid=$E2E_LAST_PID
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^LOG library' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
grep -q '^LOADING library' "$out" || { echo "FAIL: no load start before the first load"; exit 1; }

# The web processes are descendants of the host (directly, or below a sandbox helper).
descendants() {
  local child
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}
web_pids=()
for pid in $(descendants "$host_pid"); do
  [ "$(ps -o comm= -p "$pid")" = "WebKitWebProces" ] && web_pids+=("$pid")
done
[ ${#web_pids[@]} -gt 0 ] || { echo "FAIL: no web process below $host_pid"; ps -ef --forest; exit 1; }
for pid in "${web_pids[@]}"; do kill -KILL "$pid"; done

e2e_wait_line "$out" '^WEB_PROCESS_ENDED library' 30 || { echo "FAIL: the end of the web process was not reported"; exit 1; }
# The page of the new process calls the native side again.
deadline=$((SECONDS + 30))
while [ "$(grep -c '^LOG library' "$out")" -lt 2 ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the page did not load again"; cat "$out"; exit 1; }
  e2e_wait_line "$out" '^LOG library' 1 || true
done
grep -E '^(LOADING|READY|WEB_PROCESS_ENDED) library' "$out"
echo "web process ended: reported, page loaded again"
