#!/usr/bin/env bash
# The real program with one character placed, in edit mode: a secondary click on the character
# opens its context menu at the pointer above the stage window, and choosing "Remove From
# Screen" takes the character off the screen and out of overlays.json.
set -euo pipefail
program=$1
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
menu_data
menu_start "$program" "$(menu_character pal1 pal Pal 200 200)"
err=$APP_ERR
px=$((STAGE_X + 290)) py=$((STAGE_Y + 290))

menu_xid=$(menu_open_at "$px" "$py")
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
e2e_wait_line "$MENU_DATA/overlays.json" '"overlays": \[\]' 15 || { echo "FAIL: overlays.json still holds the character"; cat "$MENU_DATA/overlays.json"; exit 1; }
echo "chosen: the character is gone from the screen and the store"

kill -TERM "$APP_PID"
e2e_wait_line "$err" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
