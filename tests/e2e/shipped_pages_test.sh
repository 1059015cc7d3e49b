#!/usr/bin/env bash
# The program's own pages, served from the embedded table under the content policy, load
# in real web views, and the library page's bridge reaches get_state through the transport.
#   shipped_pages_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --embedded --wait-compositor \
  --window "label=library;page=/index.html;size=800,600" \
  --window "label=stage-0-normal;page=/stage.html;frame=0,0,640,200;transparent;undecorated;nofocus;input=none;shared"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^READY stage-0-normal' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
e2e_wait_line "$out" '^HANDLER library get_state' 30 || { echo "the library page did not call get_state"; cat "$E2E_DIR/host.err"; exit 1; }
grep -E '^(READY|HANDLER)' "$out"
echo "PASS"
