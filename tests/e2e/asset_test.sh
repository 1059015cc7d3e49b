#!/usr/bin/env bash
# The asset scheme: files below cache/ and library/ only, judged on the real path; byte
# ranges answered with 206.
#   asset_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
data="$E2E_DIR/data"
mkdir -p "$data/cache" "$data/library/a/b/c" "$data/cache-old"
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)))" >"$data/cache/bytes.bin"
cp "$data/cache/bytes.bin" "$data/cache-old/bytes.bin"
printf 'video' >"$data/library/a/b/c/clip.mp4"
printf '{"secret":true}' >"$data/settings.json"
ln -s ../settings.json "$data/cache/escape.json"
e2e_spawn host "$host" --pages "$pages" --data "$data" --window "label=library;page=/asset.html?data=$data;size=300,200"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^EXIT ' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
grep '^LOG' "$out"
python3 - "$out" <<'PY'
import json, sys
line = next(l for l in open(sys.argv[1]).read().splitlines() if l.startswith("LOG library "))
r = json.loads(line.split(" ", 2)[2])["results"]
checks = [
    ("cache_file", r["cache_file"]["status"] == 200 and r["cache_file"]["length"] == 256),
    ("library_deep", r["library_deep"]["status"] == 200 and r["library_deep"]["type"] == "video/mp4"),
    ("range", r["range"]["status"] == 206 and r["range"]["range"] == "bytes 10-19/256" and r["range"]["length"] == 10 and r["range"]["first"] == 10),
    ("suffix", r["suffix"]["status"] == 206 and r["suffix"]["range"] == "bytes 251-255/256" and r["suffix"]["first"] == 251),
    ("unsatisfiable", r["unsatisfiable"]["status"] == 416),
    ("dotdot_encoded", r["dotdot_encoded"].get("status") == 403),
    ("dotdot_plain", r["dotdot_plain"].get("status") == 403),
    ("settings", r["settings"].get("status") == 403),
    ("symlink_out", r["symlink_out"].get("status") == 403),
    ("lookalike", r["lookalike"].get("status") == 403),
    ("per_segment", r["per_segment"].get("status") == 200),
    ("outside", r["outside"].get("status") == 403),
    ("missing", r["missing"].get("status") == 404),
]
bad = [name for name, ok in checks if not ok]
print("failed:", bad) if bad else None
sys.exit(1 if bad else 0)
PY
echo "PASS"
