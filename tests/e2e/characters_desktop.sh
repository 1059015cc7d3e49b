#!/usr/bin/env bash
# The real program with built-in characters on a private desktop session (session.sh): one
# walks along the bottom, one falls onto an xterm's top, a still one stands over an xterm that
# reports mouse presses. In edit mode a click on the character stays with the stage and a click
# beside it reaches the xterm; a drag moves it and overlays.json keeps the new place; the tray
# menu's items (over the StatusNotifier host the test plays) switch to play mode, where clicks
# pass, pause, hide, remove everything and quit.
#   characters_desktop.sh PROGRAM WATCHER CATALOG
set -euo pipefail
program=$1
watcher=$2
catalog=$3
source "$(dirname "$0")/stage_lib.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
overlays="$data/overlays.json"
mkdir -p "$data"
printf '{"locale": "en", "weather": "off", "themeRev": 1}' >"$data/settings.json"
# Not a first run: the library stays closed.
printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
  >"$data/install.json"

# xterm_frame NAME GEOMETRY [COMMAND...]: an xterm; prints "XID X Y W H" of its frame (the window
# tracker's platform is the frame's top).
xterm_frame() {
  local name=$1 geometry=$2 xid
  shift 2
  e2e_spawn "$name" xterm -geometry "$geometry" "$@"
  xid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" | head -n1)
  local left right top bottom info
  IFS=', ' read -r left right top bottom <<<"$(xprop -id "$xid" _NET_FRAME_EXTENTS | sed 's/.*= //')"
  info=$(xwininfo -id "$xid")
  field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
  echo "$xid $(($(field 'Absolute upper-left X') - left)) $(($(field 'Absolute upper-left Y') - top))" \
    "$(($(field Width) + left + right)) $(($(field Height) + top + bottom))"
}

clicks="$E2E_DIR/clicks"
touch "$clicks"
# X10 mouse mode: 6 bytes per press, written down as one line each.
read -r _ cx cy cw ch <<<"$(xterm_frame target 50x12+720+420 -e sh -c \
  "printf '\033[?9h'; stty raw -echo; while head -c 6 >/dev/null; do echo press >> '$clicks'; done")"
read -r _ px py pw ph <<<"$(xterm_frame platform 90x10+60+380)"
IFS=', ' read -r wx wy ww wh _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"
echo "work area $wx,$wy ${ww}x$wh; platform xterm at $px,$py ${pw}x$ph; target xterm at $cx,$cy ${cw}x$ch"

number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
# walker: bottom left; lander: above the platform xterm; still: paused over the target xterm.
python3 - "$catalog" "display-$number" "$overlays" "$wx" "$wy" "$wh" "$px" "$cx" "$cy" <<'PY'
import json, sys
catalog, display, out, wx, wy, wh, px, cx, cy = sys.argv[1:3] + [sys.argv[3]] + [int(v) for v in sys.argv[4:]]
entries = {e["slug"]: e for e in json.load(open(catalog))["entries"]}
def placed(id, slug, x, y, size, paused=False, behaviors=None, start=None):
    e = entries[slug]
    character = dict(e["character"])
    origin, asset = "builtin", "seed:" + slug
    # A changed definition gets an asset id outside the catalogue's "seed:" ones, which the
    # start-up refresh would put back to the catalogue's definition.
    if behaviors is not None:
        character["behaviors"] = behaviors
        origin, asset = "remote", "e2e:" + slug
    if start is not None:
        character["defaultState"] = start
        origin, asset = "remote", "e2e:" + slug
    source = {"assetId": asset, "slug": slug, "name": e["name"], "assetType": e["assetType"],
              "origin": origin, "character": character, "width": e["width"], "height": e["height"]}
    return {"id": id, "source": source, "displayId": display, "x": x, "y": y, "size": size, "opacity": 1,
            "speed": 1, "mirror": False, "paused": paused, "clickThrough": False, "locked": False,
            "alwaysOnTop": True, "petMode": True, "createdAt": "2026-01-01T00:00:00.000Z"}
json.dump({"mode": "edit", "allPaused": False, "overlays": [
    # It starts walking: left to its manifest it walks when a one-in-two chance every 9 s says so.
    placed("walker", "pal", 20, wh - 120, 120, start="walk"),
    # It only falls: a walk could take it over the xterm's edge.
    placed("lander", "sleepy-cat", px + 200 - wx, 20, 120, behaviors=[{"type": "gravity"}]),
    placed("still", "tiny-robot", cx + 40 - wx, cy + 60 - wy, 80, paused=True),
]}, open(out, "w"))
PY

start_probe watcher "$watcher"
expect_line "$watcher_fd" "watcher ready"
export TUMBLEBY_DEBUG_LOG=
e2e_spawn app "$program"
app_pid=$E2E_LAST_PID
log="$E2E_DIR/app.err"
expect_line "$watcher_fd" "item *"
read -r _ service path <<<"$line"
e2e_wait_line "$log" 'stage stage-0-top created on ' 30 || { echo "FAIL: no stage"; cat "$log"; exit 1; }
stage=$(stage_xids | head -n1)

# overlay_field ID FIELD: the stored value, from overlays.json as the program last wrote it.
overlay_field() {
  python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
if sys.argv[2] == "-": print(d[sys.argv[3]])
else: print(next((o[sys.argv[3]] for o in d["overlays"] if o["id"] == sys.argv[2]), ""))' "$overlays" "$1" "$2" 2>/dev/null || true
}
# wait_until SECONDS COMMAND...: polls until the command succeeds, at most SECONDS.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { exit !((a - b) <= d && (b - a) <= d) }'; }

# The lander stands on the platform xterm's frame; the walker on the bottom, away from x 20.
landed() { near "$(overlay_field lander y)" $((py - wy - 120)) 2; }
wait_until 40 landed || { echo "FAIL: the lander is at y $(overlay_field lander y), not on the xterm at $((py - wy))"; exit 1; }
echo "landed on the xterm: y $(overlay_field lander y) (frame top $((py - wy)))"
walked() { near "$(overlay_field walker y)" $((wh - 120)) 1 && ! near "$(overlay_field walker x)" 20 10; }
wait_until 40 walked || { echo "FAIL: the walker stayed at $(overlay_field walker x),$(overlay_field walker y)"; exit 1; }
echo "walked along the bottom: x $(overlay_field walker x), y $(overlay_field walker y)"

# Drawn: the character's box holds the sprite's colours, not just the desktop's. The robot stands
# still while the walker walks: with damage tracking only the extent marks keep it drawn.
import -window root "$E2E_DIR/characters.png"
cp "$E2E_DIR/characters.png" "${E2E_SHOT:-/dev/null}" 2>/dev/null || true
sx=$(( $(printf '%.0f' "$(overlay_field still x)") + wx )) sy=$(( $(printf '%.0f' "$(overlay_field still y)") + wy ))
colours=$(convert "$E2E_DIR/characters.png" -crop "80x80+$sx+$sy" -format %k info:)
[ "$colours" -gt 8 ] || { echo "FAIL: only $colours colours where the robot stands"; exit 1; }
echo "drawn: $colours colours in the robot's box at $sx,$sy"

# click_at X Y: moves the pointer, waits until the stage decided and the X server routes the
# pointer by the new input shape (on or off the stage as expected), then clicks.
click_at() {
  local x=$1 y=$2 on=$3
  xdotool mousemove "$x" "$y"
  stage_wait_pointer_on "$stage" "$on" 10 || { echo "FAIL: the pointer at $x,$y is not $on the stage"; exit 1; }
  xdotool click 1
}
pressed() { local mark; mark=$(wc -l <"$clicks"); click_at "$@"; stage_new_line "$clicks" "$mark" '^press' 10; }
not_pressed() { local mark; mark=$(wc -l <"$clicks"); click_at "$@"; ! stage_new_line "$clicks" "$mark" '^press' 2; }

not_pressed $((sx + 40)) $((sy + 40)) yes || { echo "FAIL: the click on the character reached the xterm"; exit 1; }
echo "edit mode: a click on the character stays with the stage"
pressed $((cx + cw - 30)) $((cy + ch - 20)) no || { echo "FAIL: the click beside the character did not reach the xterm"; exit 1; }
echo "edit mode: a click beside it reaches the xterm"

# A drag of 100 points to the right, in steps (still over the xterm): the page reports the
# drop, the save worker writes.
before=$(overlay_field still x)
xdotool mousemove $((sx + 40)) $((sy + 40))
stage_wait_pointer_on "$stage" yes 10
xdotool mousedown 1
for step in 10 30 50 70 90 100; do xdotool mousemove $((sx + 40 + step)) $((sy + 40)); done
xdotool mouseup 1
dragged() { near "$(overlay_field still x)" "$(awk -v b="$before" 'BEGIN { print b + 100 }')" 3; }
wait_until 10 dragged || { echo "FAIL: after the drag overlays.json says x $(overlay_field still x), was $before"; exit 1; }
echo "dragged: overlays.json has x $(overlay_field still x) (was $before)"
sx=$((sx + 100))

# The tray menu, as a StatusNotifier host shows it: find an entry by its label, click it.
tray_click() {
  local menu layout id
  menu=$(gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | grep -o "/[A-Za-z0-9_/]*")
  layout=$(gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
  id=$(grep -oE "\(([0-9]+), \{[^}]*'label': <'$1'>" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(' | head -n1)
  [ -n "$id" ] || { echo "FAIL: no tray entry '$1' in $layout"; exit 1; }
  gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.Event "$id" clicked '<0>' 0 >/dev/null
}
stored_is() { [ "$(overlay_field - "$1")" = "$2" ]; }

# Play mode: the character lets clicks through.
tray_click "Play Mode"
wait_until 10 stored_is mode play || { echo "FAIL: the mode is $(overlay_field - mode)"; exit 1; }
pressed $((sx + 40)) $((sy + 40)) no || { echo "FAIL: in play mode the click on the character did not reach the xterm"; exit 1; }
echo "tray Play Mode: overlays.json says play, clicks pass through the character"
tray_click "Edit Mode"
wait_until 10 stored_is mode edit || { echo "FAIL: back to edit: $(overlay_field - mode)"; exit 1; }

tray_click "Pause All"
wait_until 10 stored_is allPaused True || { echo "FAIL: not paused"; exit 1; }
tray_click "Resume All"
wait_until 10 stored_is allPaused False || { echo "FAIL: not resumed"; exit 1; }
echo "tray Pause All / Resume All: allPaused followed"

no_visible_stage() { ! xdotool search --onlyvisible --name '^Tumbleby Stage$' >/dev/null; }
visible_stage() { xdotool search --onlyvisible --name '^Tumbleby Stage$' >/dev/null; }
tray_click "Hide All"
wait_until 10 no_visible_stage || { echo "FAIL: the stage stayed visible"; exit 1; }
tray_click "Show All"
wait_until 10 visible_stage || { echo "FAIL: the stage did not come back"; exit 1; }
echo "tray Hide All / Show All: the stage window went and came back"

tray_click "Remove All Characters"
none_left() { [ "$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["overlays"]))' "$overlays")" = 0 ]; }
wait_until 10 none_left || { echo "FAIL: characters left in overlays.json"; exit 1; }
e2e_wait_line "$log" 'stage stage-0-top destroyed' 10 || { echo "FAIL: the stage stayed"; exit 1; }
echo "tray Remove All Characters: overlays.json is empty and the stage is gone"

# The web processes end a moment after the program; the session's files go only after them
# (they write their shader cache on the way out).
web_pids=$(pgrep -P "$app_pid" || true)
tray_click "Quit Tumbleby"
e2e_wait_line "$log" '\] bye' 20 || { echo "FAIL: no bye"; exit 1; }
wait "$app_pid" && status=0 || status=$?
[ "$status" = 0 ] || { echo "FAIL: exit status $status"; exit 1; }
for pid in $web_pids; do timeout 20 tail --pid="$pid" -f /dev/null || { echo "FAIL: web process $pid stayed"; exit 1; }; done
echo "tray Quit Tumbleby: status 0"
echo "PASS"
