#!/usr/bin/env bash
# The real program with two characters placed side by side, in edit mode: "Play a Game" ›
# "Duel the One Next to It ⚔️" in one character's context menu opens the duel's theme picker
# over it; choosing "Rock-Paper-Scissors" starts a duel against the other character (hearts
# over the rival), and a picked move plays the round out on the stage, after which the duel
# bubble comes back carrying the round's result.
set -euo pipefail
program=$1
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
menu_data
# Me on the left, the rival on the right, both standing still with room above them for the
# duel bubble and below the pointer for the menu.
me_x=300 rival_x=560 box_top=300
menu_start "$program" "$(menu_character pal1 pal Pal "$me_x" "$box_top")" \
  "$(menu_character dog1 happy-dog 'Happy Dog' "$rival_x" "$box_top")"
err=$APP_ERR
stage=$(stage_xids | head -n1)
top=$((STAGE_Y + box_top))

# bubble_box IMAGE: "WxH+X+Y" around the pixels of the duel bubble's button colour in the
# screenshot IMAGE, or nothing. The bubble stands over my character, so only the screen above
# the characters is searched: there no other pixel has exactly that colour, and the bubble has
# none of it while it fades in or out.
bubble_box() {
  local box w h
  box=$(convert "$1" -crop "100000x$top+0+0" +repage -fill black +opaque '#FFF0E8' -format '%@' info: 2>/dev/null)
  read -r w h _ <<<"${box//[x+]/ }"
  if [ "$w" -gt 1 ] && [ "$h" -gt 1 ]; then echo "$box"; fi
}

# duel_buttons IMAGE: "X Y TOP" for the duel bubble in the screenshot IMAGE, or nothing while it
# is not fully on screen or has no row of three buttons (themes or moves): X,Y lies inside the
# first button of the lowest such row, TOP is the bubble's highest row of that colour.
duel_buttons() {
  local box x y
  box=$(bubble_box "$1")
  [ -n "$box" ] || return 0
  x=${box#*+} y=${x#*+} x=${x%+*}
  convert "$1" -crop "$box" +repage -depth 8 txt:- | awk -F'[,: ]+' -v ox="$x" -v oy="$y" '
    function end_run() { if (run >= 40 && ++runs == 1) first = start + int(run / 2); run = 0 }
    function end_row() { end_run(); if (runs >= 3) { bx = first; by = row } runs = 0 }
    NR == 1 { next }
    $2 != row { end_row(); row = $2 }
    /#FFF0E8/ { if (!run) start = $1; run++; next }
    { end_run() }
    END { end_row(); if (bx != "") print bx + ox, by + oy - 4, oy }'
}

# rival_hearts IMAGE: how many pixels of the red of a whole heart are over the rival.
rival_hearts() {
  convert "$1" -crop "180x40+$((STAGE_X + rival_x))+$((top - 40))" +repage -depth 8 txt:- | grep -c '#F44336' || true
}

# wait_bubble IMAGE HEARTS [ABOVE]: screenshots into IMAGE until the duel bubble with its row of
# buttons is on screen, with hearts over the rival ("yes") or none ("no"), and with its top
# above the row ABOVE when given; prints what duel_buttons found.
wait_bubble() {
  local found hearts deadline=$((SECONDS + 30))
  while :; do
    import -window root "$1"
    found=$(duel_buttons "$1")
    if [ -n "$found" ] && { [ -z "${3:-}" ] || [ "${found##* }" -lt "$3" ]; }; then
      hearts=no
      [ "$(rival_hearts "$1")" -lt 40 ] || hearts=yes
      [ "$hearts" != "$2" ] || { echo "$found"; return 0; }
    fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

# click_at X Y: a click there once the stage window takes the mouse at that spot.
click_at() {
  xdotool mousemove "$1" "$2"
  stage_wait_pointer_on "$stage" yes 10 || { echo "FAIL: the stage does not take the mouse at $1,$2"; exit 1; }
  xdotool click 1
}

menu_open_at $((STAGE_X + me_x + 90)) $((top + 90)) >/dev/null
# Without pet actions or a season item the first enabled item is "Play a Game"; its first
# item, with another character beside this one, is the duel.
xdotool key Down Right
menu_wait_popups 2 >/dev/null || { echo "FAIL: the \"Play a Game\" submenu did not open"; exit 1; }
import -window root "$E2E_DIR/menu.png"
mark=$(wc -l <"$err")
xdotool key Return
stage_new_line "$err" "$mark" '\] menu action ov\|pal1\|pet\|duel$' 15 || { echo "FAIL: no duel menu action"; cat "$err"; exit 1; }

found=$(wait_bubble "$E2E_DIR/picker.png" no) || { echo "FAIL: no theme picker on screen"; cat "$err"; exit 1; }
read -r bx by picker_top <<<"$found"
echo "theme picker at the top $picker_top; its first theme at $bx,$by"
click_at "$bx" "$by"

# The duel started: hearts over the rival, and the bubble asks for a move.
found=$(wait_bubble "$E2E_DIR/started.png" yes) || { echo "FAIL: the duel did not start"; cat "$err"; exit 1; }
read -r bx by duel_top <<<"$found"
echo "duel bubble at the top $duel_top; its first move at $bx,$by"

click_at "$bx" "$by"
# The bubble steps aside while the round plays on the stage...
deadline=$((SECONDS + 15))
while import -window root "$E2E_DIR/round.png" && [ -n "$(bubble_box "$E2E_DIR/round.png")" ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the duel bubble never stepped aside for the round"; cat "$err"; exit 1; }
done
# ...and comes back with the round's result above the next round's moves: it grew upwards.
found=$(wait_bubble "$E2E_DIR/duel.png" yes "$duel_top") || { echo "FAIL: no round result in the duel bubble"; cat "$err"; exit 1; }
read -r _ _ after_top <<<"$found"
echo "after the round the bubble's top is at $after_top"

kill -TERM "$APP_PID"
e2e_wait_line "$err" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
