#!/usr/bin/env bash
# Pages come with the Content-Security-Policy header; an inline script does not run, while
# inline styles stay allowed.
#   csp_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --window "label=library;page=/csp.html;size=300,200"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^EXIT ' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
grep '^LOG' "$out"
if grep -q '"inline":"ran"' "$out"; then echo "the inline script ran"; exit 1; fi
python3 - "$out" <<'PY'
import json, sys
line = next(l for l in open(sys.argv[1]).read().splitlines() if l.startswith("LOG library {\"results\""))
r = json.loads(line.split(" ", 2)[2])["results"]
policy = dict(part.strip().split(" ", 1) for part in r["policy"].split(";"))
ok = (r["inline_ran"] is False and policy.get("script-src") == "'self'" and policy.get("style-src") == "'self' 'unsafe-inline'"
      and policy.get("frame-src") == "'none'" and policy.get("object-src") == "'none'" and r["style_attribute_width"] == 7)
print("policy:", r["policy"])
sys.exit(0 if ok else 1)
PY
echo "PASS"
