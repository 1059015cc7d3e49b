#!/usr/bin/env bash
# The real program in edit mode: a click sent the moment the pointer arrives lands on what the
# page shows there, whatever the cursor loop has seen of the pointer so far. Twenty times each:
# the "Done" button of a reminder bubble (twenty reminders due at start), a secondary click on
# a still character and one on a walking character (each opens the character's menu). The
# pointer comes from an empty spot of the screen and clicks in the same xdotool command.
#   desktop_clicks.sh PROGRAM CATALOG
set -euo pipefail
program=$1
catalog=$2
export E2E_SCREEN=1920x1080x24
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
menu_data
IFS=', ' read -r _ _ _ wh _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"

# Pets all (only a pet moves on its own): still is paused; walker walks along the bottom from
# the start; host, held still, presents the bubbles (among equals the last one does).
mapfile -t characters < <(python3 - "$catalog" "$MENU_DISPLAY" "$wh" <<'PY'
import json, sys
catalog, display, wh = sys.argv[1], sys.argv[2], int(sys.argv[3])
entries = {e["slug"]: e for e in json.load(open(catalog))["entries"]}
def placed(id, slug, x, y, paused=False, start=None):
    e = entries[slug]
    character = dict(e["character"])
    origin, asset = "builtin", "seed:" + slug
    if start is not None:
        # Outside the catalogue's "seed:" ids, which the start-up refresh would put back. It
        # keeps walking: each walk leads into the next.
        character["defaultState"] = start
        character["states"] = dict(character["states"])
        character["states"][start] = dict(character["states"][start], next=start)
        origin, asset = "remote", "e2e:" + slug
    source = {"assetId": asset, "slug": slug, "name": e["name"], "assetType": e["assetType"],
              "origin": origin, "character": character, "width": e["width"], "height": e["height"]}
    return {"id": id, "source": source, "displayId": display, "x": x, "y": y, "size": 160, "opacity": 1,
            "speed": 1, "mirror": False, "paused": paused, "clickThrough": False, "locked": False,
            "alwaysOnTop": True, "petMode": True, "createdAt": "2026-01-01T00:00:00.000Z"}
for placed_one in [placed("still", "tiny-robot", 200, 300, paused=True),
                   placed("walker", "pal", 600, wh - 160, start="walk"),
                   placed("host", "sleepy-cat", 1400, 500, paused=True)]:
    print(json.dumps(placed_one))
PY
)
# Twenty reminders, due once the stage page is surely up: the page queues them and shows one
# after another as each is answered.
python3 - "$MENU_DATA/reminders.json" "$(date -d '+20 seconds' +%Y-%m-%dT%H:%M:%S)" <<'PY'
import json, sys
out, at = sys.argv[1], sys.argv[2]
json.dump({"reminders": [{"id": "r%02d" % i, "title": "Reminder %d" % i, "message": "Time for it",
                          "enabled": True, "schedule": {"kind": "once", "at": at},
                          "createdAt": "2026-01-01T00:00:00.000Z"} for i in range(20)]}, open(out, "w"))
PY

# Bubbles pop in with a small bounce that moves their buttons for a third of a second; a person
# aims after it, and the clicks here come the moment a bubble's region is reported. Without
# desktop animations (which the page follows) it stands where it ends at once.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
menu_start "$program" "${characters[@]}"
err=$APP_ERR sx=$STAGE_X sy=$STAGE_Y
stage=$(stage_xids | head -n1)
# An empty spot of the desktop, away from every character and bubble.
away_x=$((sx + 1000)) away_y=$((sy + 150))

# region ID: "X Y W H" of the region the page last reported for ID, in screen points.
region() {
  grep -a 'stage-0-top: hit rects' "$err" | tail -n1 |
    sed -n "s/.* $1 \(-*[0-9]*\),\(-*[0-9]*\) \([0-9]*\)x\([0-9]*\);.*/\1 \2 \3 \4/p" |
    awk -v sx="$sx" -v sy="$sy" '{ print $1 + sx, $2 + sy, $3, $4 }'
}
wait_region() {
  local deadline=$((SECONDS + ${2:-30})) found
  until found=$(region "$1") && [ -n "$found" ]; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
  echo "$found"
}
done_count() {
  python3 -c 'import json, sys
try: print(sum(1 for h in json.load(open(sys.argv[1])).get("history", []) if h["action"] == "done"))
except Exception: print(0)' "$MENU_DATA/reminders.json"
}
wait_done() {
  local deadline=$((SECONDS + 5))
  until [ "$(done_count)" -ge "$1" ]; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
# arrive_and_click X Y BUTTON: from the empty spot onto X,Y and a click there, at once.
arrive_and_click() {
  xdotool mousemove "$away_x" "$away_y"
  xdotool mousemove "$1" "$2" click "$3"
}

# The bubbles: "Done" is the last button of the bubble's bottom row, 14 points in from its
# right edge and 15 up from its bottom (the region is the bubble grown by 4).
# An answered bubble keeps its region while it fades out, and the next one comes in the same
# place: a click sent before the old one is gone lands on a bubble that takes no answer any more,
# so each click waits until a region report after the last landed one had no bubble in it.
reports() { grep -ac 'stage-0-top: hit rects' "$err"; }
bubble_gone_since() {
  local deadline=$((SECONDS + 40))
  until grep -a 'stage-0-top: hit rects' "$err" | tail -n +"$(($1 + 1))" | grep -vq ' ui:break '; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}
landed=0 answered_at=
for i in $(seq 1 20); do
  if [ -n "$answered_at" ]; then
    bubble_gone_since "$answered_at" || { echo "FAIL: the answered bubble never went"; exit 1; }
  fi
  found=$(wait_region ui:break 40) || { echo "FAIL: bubble $i never showed"; exit 1; }
  read -r bx by bw bh <<<"$found"
  if [ "$i" = 1 ]; then
    # A look at it once it has faded in (its region is reported as it starts to).
    shown() { import -window root "$E2E_DIR/bubble.png"; [ "$(convert "$E2E_DIR/bubble.png" -crop "${bw}x${bh}+$bx+$by" -format %k info:)" -gt 20 ]; }
    deadline=$((SECONDS + 10))
    until shown; do [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the bubble is not drawn"; exit 1; }; done
  fi
  clicked_at=$(reports)
  done_x=$((bx + bw - 18 - 24)) done_y=$((by + bh - 19 - 14))
  # The region is logged as the page reports it; the window takes it in the X server a moment
  # later, from the main loop. A new bubble's place took no click before that moment (a person
  # sees the bubble fade in over a third of a second).
  "$(dirname "$0")/input_shape.py" "$stage" $((done_x - sx)) $((done_y - sy)) ||
    { echo "FAIL: bubble $i's region never took the mouse"; exit 1; }
  arrive_and_click "$done_x" "$done_y" 1
  if wait_done $((landed + 1)); then
    landed=$((landed + 1)) answered_at=$clicked_at
  else
    echo "bubble click $i: Done did not take it"
  fi
done
echo "bubble: $landed of 20 clicks on Done landed"
[ "$landed" = 20 ] || { echo "FAIL: clicks on the bubble fell through"; exit 1; }
cp "$E2E_DIR/bubble.png" "${E2E_SHOT_DIR:-/dev/null}/bubble.png" 2>/dev/null || true

# our_menu: the program's popup menu is open; no_menu: none is.
our_menu() { [ -n "$(menu_popups)" ]; }
wait_menu() {
  local deadline=$((SECONDS + 5))
  until our_menu; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
close_menus() {
  xdotool key Escape
  local deadline=$((SECONDS + 5))
  while our_menu; do [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the menu stayed open"; exit 1; }; done
}
# menu_clicks ID: twenty secondary clicks on the middle of the character's region as the page
# last reported it; prints how many opened its menu.
menu_clicks() {
  local opened=0 x y w h i found
  for i in $(seq 1 20); do
    found=$(wait_region "$1") || { echo "FAIL: no region for $1" >&2; exit 1; }
    read -r x y w h <<<"$found"
    echo "$x" >>"$E2E_DIR/clicked-$1"
    arrive_and_click $((x + w / 2)) $((y + h / 2)) 3
    if wait_menu; then
      opened=$((opened + 1))
      [ "$i" != 1 ] || import -window root "$E2E_DIR/menu-$1.png"
    else
      echo "$1, click $i at $((x + w / 2)),$((y + h / 2)): no menu of ours" >&2
    fi
    close_menus
  done
  echo "$opened"
}
for id in still walker; do
  opened=$(menu_clicks "$id")
  echo "$id: $opened of 20 secondary clicks opened the character's menu"
  [ "$opened" = 20 ] || { echo "FAIL: clicks on $id fell through"; exit 1; }
done
# The walker was on its way at every click: a new place for each of them.
places=$(sort -u "$E2E_DIR/clicked-walker" | wc -l)
echo "the walker was clicked at $places different places"
[ "$places" -ge 15 ] || { echo "FAIL: the walker stood still while clicked"; exit 1; }

kill -TERM "$APP_PID"
e2e_wait_line "$err" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
