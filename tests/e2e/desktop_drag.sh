#!/usr/bin/env bash
# The real program on two monitors side by side, a character standing on the left one: a
# person drags it across the border onto the right monitor. All the way it is drawn under the
# pointer (screenshots as it crosses and once it is over the right monitor); let go there, it
# falls from where it was let go onto the right monitor's bottom, and overlays.json keeps it on
# the right display.
#   desktop_drag.sh PROGRAM CATALOG
set -euo pipefail
program=$1
catalog=$2
export E2E_SCREEN=2560x800x24
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
stage_two_monitors 1280 800
menu_data
right="display-$(stage_display_number right)"

size=120
# It only falls (no walk takes it away from where the pointer grabs it).
character=$(python3 - "$catalog" "$MENU_DISPLAY" "$size" <<'PY'
import json, sys
catalog, display, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
e = {e["slug"]: e for e in json.load(open(catalog))["entries"]}["tiny-robot"]
character = dict(e["character"], behaviors=[{"type": "gravity"}])
# Outside the catalogue's "seed:" ids, which the start-up refresh would put back.
source = {"assetId": "e2e:tiny-robot", "slug": "tiny-robot", "name": e["name"], "assetType": e["assetType"],
          "origin": "remote", "character": character, "width": e["width"], "height": e["height"]}
print(json.dumps({"id": "robot", "source": source, "displayId": display, "x": 900, "y": 300, "size": size,
                  "opacity": 1, "speed": 1, "mirror": False, "paused": False, "clickThrough": False,
                  "locked": False, "alwaysOnTop": True, "petMode": True, "createdAt": "2026-01-01T00:00:00.000Z"}))
PY
)
menu_start "$program" "$character"
err=$APP_ERR sx=$STAGE_X sy=$STAGE_Y
overlays="$MENU_DATA/overlays.json"
fail() {
  echo "FAIL: $*"
  grep -a -v 'hit rects' "$err" | tail -n 40
  exit 1
}

field() {
  python3 -c 'import json, sys
try: print(next(o[sys.argv[2]] for o in json.load(open(sys.argv[1]))["overlays"] if o["id"] == "robot"))
except Exception: print("")' "$overlays" "$1"
}
# drawn X Y NAME: the screenshot's box of 100 points around X,Y holds the sprite's colours
# (the bare desktop is one colour); keeps the screenshot as NAME.png.
drawn() {
  local shot="$E2E_DIR/$3.png" colours
  import -window root "$shot"
  [ -n "${E2E_SHOTS:-}" ] && cp "$shot" "$E2E_SHOTS/$3.png"
  colours=$(convert "$shot" -crop "100x100+$(($1 - 50))+$(($2 - 50))" -format %k info:)
  echo "$3: $colours colours around $1,$2"
  [ "$colours" -gt 8 ]
}
# wait_drawn X Y NAME: the compositing manager shows a page's frame a little after it is drawn.
wait_drawn() {
  local deadline=$((SECONDS + 10))
  until drawn "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}

# It lands on the left monitor's bottom; the page reports where.
landed_y=$(awk -v h="$(sed -n "s/.*stage stage-0-top created on .* h: \([0-9]*\) }.*/\1/p" "$err" | head -n1)" -v s="$size" 'BEGIN { print h - s }')
deadline=$((SECONDS + 30))
until [ "$(printf '%.0f' "$(field y)")" = "$landed_y" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the robot did not land: y $(field y), not $landed_y"
done
x=$(( $(printf '%.0f' "$(field x)") + sx + size / 2 )) y=$((landed_y + sy + size / 2))
wait_drawn "$x" "$y" before || fail "the robot is not drawn where it stands"

# Grab it by its middle and carry it to the right, over the border, in steps a hand makes.
xdotool mousemove "$x" "$y"
e2e_wait_line "$err" 'stage-0-top: ignore_cursor_events=false' 20 || fail "the stage did not take the mouse over the robot"
stage=$(stage_xids | head -n1)
stage_wait_pointer_on "$stage" yes 10 || fail "the pointer is not on the stage over the robot"
xdotool mousedown 1
step() {
  while [ "$x" -lt "$1" ]; do
    x=$((x + 20)) y=$((y - 6))
    xdotool mousemove "$x" "$y"
  done
}
step 1290
wait_drawn "$x" "$y" crossing || fail "crossing the border at $x,$y the robot is not drawn under the pointer"
step 1700
wait_drawn "$x" "$y" over-right ||
  fail "over the right monitor at $x,$y the robot is not drawn under the pointer (stage window: $(xwininfo -id "$stage" | sed -n 's/^ *\(Absolute upper-left X\|Width\|Height\): *//p' | tr '\n' ' '))"
xdotool mouseup 1

# Let go over the right monitor: stored there, from where it was let go, and it falls.
let_go_x=$((x - 1280 - size / 2))
deadline=$((SECONDS + 20))
until [ "$(field displayId)" = "$right" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "overlays.json keeps it on $(field displayId), not $right"
done
e2e_wait_line "$err" "stage stage-[0-9]+-top created on $right" 10 || fail "no stage on the right monitor"
rh=$(sed -n "s/.*stage stage-[0-9]*-top created on $right at .* h: \([0-9]*\) }.*/\1/p" "$err" | head -n1)
ry=$(sed -n "s/.*stage stage-[0-9]*-top created on $right at PhysRect { x: [0-9]*, y: \([0-9]*\),.*/\1/p" "$err" | head -n1)
deadline=$((SECONDS + 30))
until [ "$(printf '%.0f' "$(field y)")" = "$((rh - size))" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "it did not fall onto the right monitor's bottom: y $(field y)"
done
stored_x=$(printf '%.0f' "$(field x)")
[ "$stored_x" -ge $((let_go_x - 3)) ] && [ "$stored_x" -le $((let_go_x + 3)) ] ||
  fail "it stands at x $stored_x of the right monitor, not where it was let go ($let_go_x)"
wait_drawn $((1280 + stored_x + size / 2)) $((ry + rh - size / 2)) landed || fail "it is not drawn where it landed"
echo "dragged across: on $right at x $stored_x (let go at $let_go_x), fell to y $(field y)"
echo "PASS"
