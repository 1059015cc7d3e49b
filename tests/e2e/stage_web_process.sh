#!/usr/bin/env bash
# The real program: when the stage's web process is killed by its process id, the stage page
# loads again and the characters are drawn again where they were (how soon is printed; the 5 s
# it may take is a goal for a machine at rest, not a bound for a check that runs beside
# others: the bound here, 20 s, tells a page that never comes back): the new page
# takes the pointer over the character's box again (the program drops the old page's regions
# when its process ends; the screen itself keeps the dead page's last frame until the new page
# draws, so the pixels alone would not tell) and the screen shows both characters there. Killed
# a fourth time within a minute, the program stops loading it, says so in its log, and the
# tray's tooltip (the StatusNotifier item's title, over the host the test plays) says the
# characters could not be shown.
#   stage_web_process.sh PROGRAM WATCHER CATALOG
set -euo pipefail
program=$1
watcher=$2
catalog=$3
source "$(dirname "$0")/stage_lib.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

e2e_program_data '{"locale": "en", "weather": "off", "themeRev": 1}'
IFS=', ' read -r wx wy _ _ _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"
number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
# Two characters that hold still, so "where they were" is a fixed box on the screen.
python3 - "$catalog" "display-$number" "$data/overlays.json" <<'PY'
import json, sys
catalog, display, out = sys.argv[1:]
entries = {e["slug"]: e for e in json.load(open(catalog))["entries"]}
def placed(id, slug, x, y):
    e = entries[slug]
    source = {"assetId": "seed:" + slug, "slug": slug, "name": e["name"], "assetType": e["assetType"],
              "origin": "builtin", "character": e["character"], "width": e["width"], "height": e["height"]}
    return {"id": id, "source": source, "displayId": display, "x": x, "y": y, "size": 100, "opacity": 1,
            "speed": 1, "mirror": False, "paused": True, "clickThrough": False, "locked": False,
            "alwaysOnTop": True, "petMode": False, "createdAt": "2026-01-01T00:00:00.000Z"}
json.dump({"mode": "edit", "allPaused": False,
           "overlays": [placed("robot", "tiny-robot", 200, 200), placed("cat", "sleepy-cat", 600, 300)]}, open(out, "w"))
PY

start_probe watcher "$watcher"
expect_line "$watcher_fd" "watcher ready"
e2e_spawn app "$program"
app_pid=$E2E_LAST_PID
log="$E2E_DIR/app.err"
expect_line "$watcher_fd" "item *"
read -r _ service path <<<"$line"
e2e_wait_line "$log" 'stage stage-0-top created on ' 30 || { echo "FAIL: no stage"; cat "$log"; exit 1; }

# drawn SHOT: both characters' boxes hold the sprites' colours, not just the desktop's one.
drawn() {
  import -window root "$1"
  local box colours
  for box in "100x100+$((200 + wx))+$((200 + wy))" "100x100+$((600 + wx))+$((300 + wy))"; do
    colours=$(convert "$1" -crop "$box" -format %k info:)
    [ "$colours" -gt 8 ] || return 1
  done
}
# drawn_within SECONDS SHOT: polls the screen until both are drawn, at most SECONDS.
drawn_within() {
  local deadline=$((SECONDS + $1))
  until drawn "$2"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
web_processes() {
  local pid
  for pid in $(e2e_descendants "$app_pid"); do
    [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "WebKitWebProces" ] && echo "$pid"
  done
  return 0
}
# new_web_processes SECONDS OLD...: waits for web processes not among OLD (a killed one may
# linger a moment until it is reaped); prints those.
new_web_processes() {
  local deadline=$((SECONDS + $1)) fresh pid
  shift
  while :; do
    fresh=""
    for pid in $(web_processes); do
      [[ " $* " == *" $pid "* ]] || fresh="$fresh $pid"
    done
    [ -n "$fresh" ] && { echo $fresh; return 0; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}
reloads() { grep -c 'stage stage-0-top: its web process ended, loading the page again' "$log" || true; }
tray_title() {
  gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title | sed "s/^(<'\(.*\)'>,)$/\1/"
}

drawn_within 30 "$E2E_DIR/before.png" || { echo "FAIL: the characters were never drawn"; exit 1; }
stage=$(stage_xids | head -n1)
xdotool mousemove $((250 + wx)) $((250 + wy))
stage_wait_pointer_on "$stage" yes 20 || { echo "FAIL: the stage does not take the pointer over the robot"; exit 1; }
cp "$E2E_DIR/before.png" "${E2E_SHOT_DIR:-/dev/null}/web-process-before.png" 2>/dev/null || true
echo "drawn at start; tray title '$(tray_title)'"
positions=$(python3 -c 'import json,sys; print([(o["x"], o["y"]) for o in json.load(open(sys.argv[1]))["overlays"]])' "$data/overlays.json")

pids=$(web_processes)
[ -n "$pids" ] || { echo "FAIL: no web process below $app_pid"; ps -ef --forest; exit 1; }
killed_at=$SECONDS
back_within=20
kill -KILL $pids
e2e_wait_line "$log" 'stage stage-0-top: its web process ended, loading the page again' 10 \
  || { echo "FAIL: the end of the stage's web process was not mended"; tail -n 20 "$log"; exit 1; }
new_web_processes "$back_within" $pids >/dev/null || { echo "FAIL: no new web process"; exit 1; }
killed="$pids"
e2e_wait_line "$log" 'stage stage-0-top: its page is back' $((killed_at + back_within - SECONDS)) \
  || { echo "FAIL: the new page did not start within $back_within s of the kill"; exit 1; }
stage_wait_pointer_on "$stage" yes $((killed_at + back_within - SECONDS)) \
  || { echo "FAIL: the new page has no character under the pointer within $back_within s of the kill"; exit 1; }
back_after=$((SECONDS - killed_at))
drawn_within $((killed_at + back_within - SECONDS)) "$E2E_DIR/after.png" \
  || { echo "FAIL: the characters were not drawn again within $back_within s of the kill"; exit 1; }
cp "$E2E_DIR/after.png" "${E2E_SHOT_DIR:-/dev/null}/web-process-after.png" 2>/dev/null || true
[ "$(python3 -c 'import json,sys; print([(o["x"], o["y"]) for o in json.load(open(sys.argv[1]))["overlays"]])' "$data/overlays.json")" = "$positions" ] \
  || { echo "FAIL: the characters moved: $positions before"; exit 1; }
echo "killed $pids: the new page had the character under the pointer again after $back_after s, drawn where they were"

backs() { grep -c 'stage stage-0-top: its page is back' "$log" || true; }
# Two more ends are mended; the fourth within the minute is not. Each kill waits until the page
# of the last reload is up: WebKit ends the whole program when a web process dies before it
# has told its process id.
for round in 2 3 4; do
  deadline=$((SECONDS + 10))
  until [ "$(backs)" -ge $((round - 1)) ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the page of reload $((round - 1)) did not come back"; exit 1; }
    e2e_wait_line "$log" 'its page is back' 1 || true
  done
  pids=$(new_web_processes 10 $killed) || { echo "FAIL: no web process to kill in round $round"; exit 1; }
  killed="$killed $pids"
  kill -KILL $pids
  if [ "$round" -lt 4 ]; then
    deadline=$((SECONDS + 10))
    until [ "$(reloads)" -ge "$round" ]; do
      [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: end $round was not mended"; exit 1; }
      e2e_wait_line "$log" 'loading the page again' 1 || true
    done
  fi
done
e2e_wait_line "$log" 'stage stage-0-top: its web process ended 4 times within a minute; the characters could not be shown' 10 \
  || { echo "FAIL: no word that the stage gave up"; tail -n 20 "$log"; exit 1; }
[ $((SECONDS - killed_at)) -lt 60 ] || { echo "FAIL: the four ends took over a minute"; exit 1; }
[ "$(reloads)" = 3 ] || { echo "FAIL: $(reloads) reloads, not 3"; exit 1; }
deadline=$((SECONDS + 10))
until [ "$(tray_title)" = "Tumbleby · The characters could not be shown" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the tray title is '$(tray_title)'"; exit 1; }
done
echo "killed four times in $((SECONDS - killed_at)) s: three reloads, then the tray says '$(tray_title)'"
grep -E 'stage stage-0-top: its web process ended 4 times' "$log"
echo "PASS"
