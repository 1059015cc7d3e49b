#!/usr/bin/env bash
# Command admission on the desktop: a stage page is refused what it is not granted, before
# any handler runs, whatever label it writes into its message; the library window is
# admitted; events reach the page as data; the page cannot leave our pages.
#   acl_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" \
  --window "label=stage-0-normal;page=/acl.html;frame=0,0,300,200;undecorated" \
  --window "label=library;page=/acl.html;frame=400,0,300,200"
out="$E2E_DIR/host.out" err="$E2E_DIR/host.err"
e2e_wait_line "$out" '^LOG stage-0-normal \{"results"' 30 || { cat "$err"; exit 1; }
e2e_wait_line "$out" '^LOG library \{"results"' 30 || { cat "$err"; exit 1; }
grep '^LOG' "$out"

python3 - "$out" <<'PY'
import json, sys
lines = open(sys.argv[1]).read().splitlines()
def results(label):
    for line in lines:
        if line.startswith(f"LOG {label} "):
            body = json.loads(line.split(" ", 2)[2])
            if "results" in body:
                return body["results"]
    raise SystemExit(f"no results from {label}")
stage, library = results("stage-0-normal"), results("library")
checks = [
    (stage["set_settings"], {"error": "Command set_settings not allowed by ACL"}),
    (stage["forged"], {"error": "Command set_settings not allowed by ACL"}),
    (stage["get_state"], {"error": "Command get_state not found"}),
    (stage["unknown"], {"error": "Command no_such_command not allowed by ACL"}),
    (stage["echo"], {"ok": {"a": [1, "x"], "b": None}}),
    (stage["bytes"], {"ok": {"bytes": 1000, "x-url": "https%3A%2F%2Fexample.org%2Fa.gif"}}),
    (stage["event"], {"text": '"); window.__injected = 1; ("</script>', "n": 1.5}),
    (stage["injected"], False),
    (stage["new_window"], True),
    (library["set_settings"], {"error": "Command set_settings not found"}),
    (library["forged"], {"error": "Command set_settings not found"}),
]
failed = [(got, want) for got, want in checks if got != want]
for got, want in failed:
    print("got", got, "wanted", want)
sys.exit(1 if failed else 0)
PY
# No handler saw what the stage window was refused.
if grep -q '^HANDLER stage-0-normal set_settings' "$out"; then echo "a refused call reached the handler"; exit 1; fi
grep -q '^HANDLER library set_settings' "$out" || { echo "the library's call did not reach the handler"; exit 1; }

# The navigation to a data: page is refused; the page stays ours and nothing else calls.
e2e_wait_line "$err" 'window stage-0-normal: navigation away from the program.s pages refused' 20 || { echo "navigation not refused"; exit 1; }
xdotool mousemove 100 100 click 1
e2e_wait_line "$out" '^LOG stage-0-normal \{"still_at":"tumbleby-app://localhost/acl.html"\}' 20 || { echo "the page left"; exit 1; }
if grep -q elsewhere "$out"; then echo "a page elsewhere invoked a command"; exit 1; fi
echo "PASS"
