#!/usr/bin/env bash
# Benchmark, not a timed test: 1,000 page -> native -> page invocations one after the other;
# prints the median and p99 round trip. Passes when all of them were answered.
#   roundtrip_bench_test.sh E2E_HOST PAGES_DIR [COUNT]
host=$1 pages=$2 count=${3:-1000}
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --window "label=stage-0-normal;page=/bench.html?n=$count;size=200,100;nofocus"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^EXIT ' 120 || { cat "$E2E_DIR/host.err"; exit 1; }
grep '^BENCH' "$out" || { echo "no result"; exit 1; }
python3 - "$out" <<'PY'
import json, sys
line = next(l for l in open(sys.argv[1]).read().splitlines() if '"bench"' in l)
b = json.loads(line.split(" ", 2)[2])["bench"]
print(f"page clock (1 ms resolution): round trip over {b['count']} calls: median {b['median_ms']:.3f} ms, p99 {b['p99_ms']:.3f} ms, max {b['max_ms']:.3f} ms, total {b['total_ms']:.1f} ms")
PY
echo "PASS"
