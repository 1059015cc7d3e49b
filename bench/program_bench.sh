#!/usr/bin/env bash
# Start-up, memory and the command round trip of the real program, in one run: the program as
# built (build/tumbleby of the default preset) on a private 1920×1080 desktop session with a
# compositing manager (tests/e2e/session.sh), timed from outside by the preloaded probe
# (build/tumbleby_program_probe.so, bench/program_probe.cpp). A measurement, not a test.
#   program_bench.sh PROGRAM PROBE CATALOG [RUNS] [SETTLE_SECONDS]
# Prints, each with the load average of the machine at that moment:
#   start-up, median of RUNS starts with one character placed: exec to the dynamic linker done,
#     to main, to the first log line, to the first stage window mapped, to its character shown;
#   the library, median of RUNS starts with nothing placed (the library opens): exec to the
#     library window mapped, to its first view shown, to its first card with a name;
#   memory SETTLE_SECONDS after the character shows, with 1 and 5 characters walking, library
#     closed: the PSS of the program and of each process below it, also counted among them alone;
#   memory with 1 character after the library was opened and closed again;
#   the round trip: 1,000 calls of a cheap command one after the other from the page of the
#     first stage window, through the page's transport: median, p99, max and mean.
set -euo pipefail
program=$(realpath "$1") probe=$(realpath "$2") catalog=$(realpath "$3") runs=${4:-7} settle=${5:-20}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/stage_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start
data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
display="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
load() { cut -d' ' -f1-3 /proc/loadavg; }

# place N: N built-in characters walking along the bottom; 0 leaves the screen empty.
place() {
  printf '{"weather": "off", "themeRev": 1, "onboardingDone": true}' >"$data/settings.json"
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$data/install.json"
  python3 "$here/place_characters.py" "$catalog" "$display" "$1" >"$data/overlays.json"
}

run_number=0
# launch: starts the program with the probe; sets APP (its pid) and PROBE_OUT. The start time
# is taken by the process that then becomes the program, right before its exec.
launch() {
  run_number=$((run_number + 1))
  PROBE_OUT="$E2E_DIR/probe-$run_number.txt"
  : >"$PROBE_OUT"
  e2e_spawn "app-$run_number" env TUMBLEBY_PROBE_OUT="$PROBE_OUT" python3 -c '
import os, sys, time
env = dict(os.environ, LD_PRELOAD=sys.argv[1])
open(os.environ["TUMBLEBY_PROBE_OUT"], "a").write("exec %d\n" % time.time_ns())
os.execve(sys.argv[2], sys.argv[2:], env)' "$probe" "$program"
  APP=$E2E_LAST_PID
  APP_ERR="$E2E_DIR/app-$run_number.err"
}

# finish: ends the program as a logout does and waits until it and its web processes are gone.
finish() {
  local below
  below=$(e2e_descendants "$APP")
  kill -TERM "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  for pid in $below; do timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true; done
}

# The milliseconds from the exec to each event of one run, as "event=ms" words, with the first
# log line of the program (its clock has whole milliseconds of local time).
timeline() {
  python3 - "$PROBE_OUT" "$APP_ERR" <<'PY'
import datetime, re, sys
probe, err = sys.argv[1], sys.argv[2]
events = {}
for line in open(probe):
    parts = line.split()
    key = parts[0] + ("" if len(parts) < 3 else ":" + "_".join(parts[2:]))
    events.setdefault(key, int(parts[1]))
start = events.pop("exec")
out = {k: (v - start) / 1e6 for k, v in events.items()}
for line in open(err):
    m = re.match(r"\[tumbleby (\d\d):(\d\d):(\d\d)\.(\d\d\d)\]", line)
    if not m:
        continue
    day = datetime.datetime.fromtimestamp(start / 1e9).replace(hour=int(m[1]), minute=int(m[2]), second=int(m[3]), microsecond=int(m[4]) * 1000)
    out["first_log_line"] = (day.timestamp() * 1e9 - start) / 1e6
    break
print(" ".join(f"{k}={v:.1f}" for k, v in out.items()))
PY
}

# details PROBE ERR LAST_MARK: the events of one run up to LAST_MARK, with the program's log
# lines, in milliseconds from the exec; requests of the built-in pictures are summed up.
details() {
  python3 - "$@" <<'PY'
import datetime, re, sys
probe, err, last = sys.argv[1:4]
events, pictures = [], [0, 0, 0.0]
start = None
for line in open(probe):
    kind, at, *rest = line.split(None, 2)
    detail = rest[0].strip() if rest else ""
    if kind == "exec":
        start = int(at)
        continue
    if kind == "request" and "/seed/" in detail:
        pictures[0] += 1
        pictures[1] = pictures[1] or int(at)
        pictures[2] += float(detail.split()[-1]) / 1000
        continue
    events.append((int(at), f"{kind} {detail}"))
    if kind == "mark" and detail == last:
        break
end = max(at for at, _ in events)
if pictures[0]:
    events.append((pictures[1], f"requests of {pictures[0]} built-in pictures from here, their handlers {pictures[2]:.1f} ms in all"))
for line in open(err):
    m = re.match(r"\[tumbleby (\d\d):(\d\d):(\d\d)\.(\d\d\d)\] (.*)", line)
    if not m:
        continue
    day = datetime.datetime.fromtimestamp(start / 1e9).replace(hour=int(m[1]), minute=int(m[2]), second=int(m[3]), microsecond=int(m[4]) * 1000)
    at = int(day.timestamp() * 1e9)
    if at <= end:
        events.append((at, "log " + m[5][:90]))
for at, text in sorted(events):
    print(f"    {(at - start) / 1e6:7.1f} ms  {text}")
PY
}

wait_probe() { e2e_wait_line "$PROBE_OUT" "$1" "${2:-30}"; }

# summarise FILE KEY...: median, least and most of each KEY over the runs of FILE.
summarise() {
  python3 - "$1" "${@:2}" <<'PY'
import sys, statistics
path, keys = sys.argv[1], sys.argv[2:]
runs = [dict(w.split("=", 1) for w in line.split()) for line in open(path) if line.strip()]
for key in keys:
    values = sorted(float(r[key]) for r in runs if key in r)
    if values:
        print(f"  {key:<34} median {statistics.median(values):7.1f} ms   min {values[0]:7.1f}   max {values[-1]:7.1f}   ({len(values)} runs)")
    else:
        print(f"  {key:<34} never")
PY
}

# starts FILE MARK: RUNS starts of the program, each ended once its page reached MARK; the
# timeline of each in FILE.
starts() {
  : >"$1"
  for _ in $(seq "$runs"); do
    launch
    wait_probe "^mark [0-9]+ $2\$" 30 || { cat "$APP_ERR" >&2; exit 1; }
    echo "run=$run_number $(timeline)" >>"$1"
    finish
  done
}

# median_details FILE MARK: the timeline of the run of FILE with the median time to MARK.
median_details() {
  local run
  run=$(python3 - "$1" "$2" <<'PY'
import sys
runs = [dict(w.split("=", 1) for w in line.split()) for line in open(sys.argv[1]) if line.strip()]
runs.sort(key=lambda r: float(r.get("mark:" + sys.argv[2], "inf")))
print(runs[len(runs) // 2]["run"])
PY
)
  echo "  where the time goes, in the run with the median time to $2:"
  details "$E2E_DIR/probe-$run.txt" "$E2E_DIR/app-$run.err" "$2"
}

echo "== start-up, one character placed, $runs runs (load before: $(load))"
place 1
starts "$E2E_DIR/startup.txt" stage-placed
summarise "$E2E_DIR/startup.txt" start main gtk_init_begin gtk_init_end first_log_line window "map:Tumbleby_Stage" \
  command:stage_ready mark:stage-placed-found mark:stage-placed
echo "  (load after: $(load))"
median_details "$E2E_DIR/startup.txt" stage-placed

echo "== library, nothing placed, $runs runs (load before: $(load))"
place 0
starts "$E2E_DIR/library.txt" library-cards
summarise "$E2E_DIR/library.txt" first_log_line "map:Tumbleby" mark:library-view-found mark:library-view \
  mark:library-cards-found mark:library-cards
echo "  (load after: $(load))"
median_details "$E2E_DIR/library.txt" library-cards

# The memory of the program and its processes: the kernel's PSS, which shares a library's
# pages with every other program on the machine mapping it (other sessions' web views too, so it
# reads smaller while they run), and the PSS counted among these processes alone
# (bench/own_pss.py), which depends on nothing else running.
pss_report() {
  python3 "$here/own_pss.py" "$APP" $(e2e_descendants "$APP") | while read -r name pid own pss uss; do
    printf '  %-22s pid %-7s pss %7.1f MB   counted alone %7.1f MB   private %7.1f MB\n' "$name" "$pid" \
      "$(awk -v k="$pss" 'BEGIN {print k / 1024}')" "$(awk -v k="$own" 'BEGIN {print k / 1024}')" "$(awk -v k="$uss" 'BEGIN {print k / 1024}')"
  done
}

for count in 1 5; do
  place "$count"
  launch
  wait_probe '^mark [0-9]+ stage-placed$' 30 || { cat "$APP_ERR" >&2; exit 1; }
  timeout "$settle" tail -f /dev/null || true
  echo "== memory, $count character(s) walking, library closed, ${settle} s after the character showed (load: $(load))"
  pss_report
  echo "== round trip, 1,000 calls from the first stage's page, $count character(s) walking (load before: $(load))"
  kill -USR2 "$APP"
  wait_probe '^round_trips ' 60 || { echo "  no result"; cat "$APP_ERR" >&2; exit 1; }
  read -r _ _ n median p99 max mean < <(grep '^round_trips ' "$PROBE_OUT")
  echo "  $n round trips: median $median µs, p99 $p99 µs, max $max µs, mean $mean µs"
  grep -o 'bench-page-total-ms=[0-9]*' "$PROBE_OUT" | sed 's/^/  page clock: /' || true
  echo "  (load after: $(load))"
  finish
done

place 1
launch
wait_probe '^mark [0-9]+ stage-placed$' 30 || { cat "$APP_ERR" >&2; exit 1; }
# A second start opens the library window of the running program; closing it ends its page.
"$program" >/dev/null 2>&1
wait_probe '^mark [0-9]+ library-cards$' 30 || { echo "  the library did not open" >&2; exit 1; }
# The library is the large visible window of that name (the tray icon has it too).
library=""
for window in $(timeout 10 xdotool search --sync --onlyvisible --name '^Tumbleby$'); do
  width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
  [ "$width" -ge 900 ] && library=$window
done
[ -n "$library" ] || { echo "  no library window found" >&2; exit 1; }
wmctrl -i -c "$library"
timeout "$settle" tail -f /dev/null || true
echo "== memory, 1 character, the library opened and closed again, ${settle} s after closing (load: $(load))"
pss_report
finish
