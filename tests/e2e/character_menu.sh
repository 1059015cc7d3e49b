#!/usr/bin/env bash
# The real program with one character placed, in edit mode: a secondary click on the character
# opens its context menu at the pointer above the stage window, and choosing "Remove From
# Screen" takes the character off the screen and out of overlays.json.
set -euo pipefail
program=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
display="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
# Not a first run, so the library window stays closed; English menus; no weather stage.
printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
  >"$data/install.json"
printf '{"locale":"en","weather":"off","themeRev":1}' >"$data/settings.json"
# A built-in character standing still at (200, 200) in a 180-point box; the start-up refresh
# fills in its definition from the catalogue.
printf '{"mode":"edit","allPaused":false,"overlays":[{"id":"pal1","source":{"assetId":"seed:pal","slug":"pal","name":"Pal","assetType":"character","origin":"builtin","character":{"states":{}},"width":100,"height":100},"displayId":"%s","x":200,"y":200,"size":180,"opacity":1,"speed":1,"mirror":false,"paused":false,"clickThrough":false,"locked":false,"alwaysOnTop":true,"petMode":false,"createdAt":"2026-01-01T00:00:00.000+00:00"}]}' \
  "$display" >"$data/overlays.json"

export TUMBLEBY_DEBUG_LOG=
e2e_spawn app "$program"
app_pid=$E2E_LAST_PID
err="$E2E_DIR/app.err"
e2e_wait_line "$err" '\] stage stage-0-top created' 30 || { echo "FAIL: no stage window"; cat "$err"; exit 1; }
read -r sx sy <<<"$(sed -n 's/.*stage stage-0-top created on .* at PhysRect { x: \(-*[0-9]*\), y: \(-*[0-9]*\),.*/\1 \2/p' "$err" | head -n1)"
px=$((sx + 290)) py=$((sy + 290))

# Over the character the stage takes the mouse once the page has reported its region: the
# cursor loop decides (its log line), then the window's input region changes, after which
# the X server no longer finds the root window under the pointer.
xdotool mousemove "$px" "$py"
e2e_wait_line "$err" 'stage-0-top: ignore_cursor_events=false' 20 || { echo "FAIL: the stage did not take the mouse"; cat "$err"; exit 1; }
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
deadline=$((SECONDS + 10))
until [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" != "$((root))" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the pointer never reached the stage window"; exit 1; }
done

xdotool click 3
# The program's popup menu among its visible windows.
popup_menu() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU; then echo "$w"; return; fi
  done
}
menu_xid=""
deadline=$((SECONDS + 20))
while [ -z "$menu_xid" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no context menu"; cat "$err"; exit 1; }
  menu_xid=$(popup_menu)
done
menu=$(xwininfo -id "$menu_xid" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\)/\1/p;s/.*Absolute upper-left Y: *\(-*[0-9]*\)/\1/p' | paste -sd' ')
read -r mx my <<<"$menu"
echo "context menu at $mx,$my for a click at $px,$py"
# GTK may shift a menu to keep it on screen, never far from the pointer here.
if [ $((mx - px)) -gt 8 ] || [ $((px - mx)) -gt 8 ] || [ $((my - py)) -gt 8 ] || [ $((py - my)) -gt 8 ]; then
  echo "FAIL: the menu is not at the pointer"; exit 1
fi
import -window root "$E2E_DIR/menu.png"

# Up from nothing selected picks the last item, "Remove From Screen".
xdotool key Up Return
e2e_wait_line "$err" '\] menu action ov\|pal1\|remove$' 15 || { echo "FAIL: no menu action"; cat "$err"; exit 1; }
e2e_wait_line "$err" '\] overlay removed: pal \(pal1\)' 15 || { echo "FAIL: not removed"; cat "$err"; exit 1; }
e2e_wait_line "$err" '\] stage stage-0-top destroyed' 15 || { echo "FAIL: the stage stayed"; cat "$err"; exit 1; }
# The save worker writes the store a moment later.
e2e_wait_line "$data/overlays.json" '"overlays": \[\]' 15 || { echo "FAIL: overlays.json still holds the character"; cat "$data/overlays.json"; exit 1; }
echo "chosen: the character is gone from the screen and the store"

kill -TERM "$app_pid"
e2e_wait_line "$err" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
