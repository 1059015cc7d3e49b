#!/usr/bin/env bash
# Browser storage is one store for every web view and outlives the program: what one window
# wrote before the program ended, two windows of the next run both read.
#   storage_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn first "$host" --pages "$pages" --data "$E2E_DIR/data" \
  --window "label=library;page=/storage.html?write=kept&exit=1;size=200,100"
e2e_wait_line "$E2E_DIR/first.out" '^EXIT 0' 30 || { cat "$E2E_DIR/first.err"; exit 1; }
wait "$E2E_LAST_PID"
e2e_spawn second "$host" --pages "$pages" --data "$E2E_DIR/data" \
  --window "label=stage-0-normal;page=/storage.html;size=200,100;shared" \
  --window "label=stage-1-normal;page=/storage.html;size=200,100;shared"
out="$E2E_DIR/second.out"
e2e_wait_line "$out" '^LOG stage-0-normal \{"stored":' 30 || { cat "$E2E_DIR/second.err"; exit 1; }
e2e_wait_line "$out" '^LOG stage-1-normal \{"stored":' 30 || { cat "$E2E_DIR/second.err"; exit 1; }
grep '^LOG' "$E2E_DIR/first.out" "$out"
[ "$(grep -c '"stored":"kept"' "$out")" -eq 2 ] || { echo "the stored value did not reach both windows of the next run"; exit 1; }
echo "PASS"
