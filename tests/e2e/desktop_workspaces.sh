#!/usr/bin/env bash
# The real program with one character kept on top: its stage stays on every workspace and
# above other windows through what a person does all day. Hide All and Show by the shortcut,
# twice; a fullscreen window coming and going (automatic hiding); afterwards the stage is
# still on every workspace and the character shows on workspace 2. The window manager's "show
# desktop" hides the other windows, not the characters. Keep-above taken away by
# another program comes back within one round of the housekeeping loop (2 s).
#   desktop_workspaces.sh PROGRAM
set -euo pipefail
program=$1
export E2E_SCREEN=1920x1080x24
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
menu_data
wmctrl -n 2
menu_start "$program" "$(menu_character pal1 pal Pal 300 300)"
stage=$(stage_managed_xids 1)
cx=$((STAGE_X + 300)) cy=$((STAGE_Y + 300))

desktop_of() { xprop -id "$stage" _NET_WM_DESKTOP 2>/dev/null | sed -n 's/.* = //p'; }
has_state() { xprop -id "$stage" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_$1"; }
viewable() { xwininfo -id "$stage" | grep -q IsViewable; }
unmapped() { xwininfo -id "$stage" | grep -q IsUnMapped; }
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
on_every_workspace() {
  [ "$(desktop_of)" = 4294967295 ] && has_state ABOVE && has_state SKIP_TASKBAR && has_state SKIP_PAGER
}
# The window manager sets a window's desktop and states while it takes it over, before it
# maps it: once the stage is viewable they are final, and must be right from the start (the
# housekeeping loop's repairs come up to 2 s later).
say_states() { echo "$1: _NET_WM_DESKTOP $(desktop_of); $(xprop -id "$stage" _NET_WM_STATE)"; }

wait_until 10 on_every_workspace || { say_states "FAIL: at start"; exit 1; }
say_states "at start"

for round in 1 2; do
  xdotool key ctrl+alt+h
  wait_until 10 unmapped || { echo "FAIL: Hide All (round $round) left the stage on screen"; exit 1; }
  xdotool key ctrl+alt+h
  wait_until 10 viewable || { echo "FAIL: Show (round $round) did not bring the stage back"; exit 1; }
  on_every_workspace || { say_states "FAIL: after hide and show, round $round"; exit 1; }
  say_states "after hide and show, round $round"
done

# A fullscreen window hides the characters; when it leaves fullscreen they come back.
xterm_id=$(stage_xterm full 80x24+900+100)
wmctrl -i -r "$xterm_id" -b add,fullscreen
wmctrl -i -a "$xterm_id"
e2e_wait_line "$APP_ERR" 'auto-hide: overlays hidden \(fullscreen\)' 15 || { echo "FAIL: no automatic hiding"; exit 1; }
wait_until 10 unmapped || { echo "FAIL: the stage stayed over the fullscreen window"; exit 1; }
wmctrl -i -r "$xterm_id" -b remove,fullscreen
e2e_wait_line "$APP_ERR" 'auto-hide: overlays shown' 15 || { echo "FAIL: the characters did not come back"; exit 1; }
wait_until 10 viewable || { echo "FAIL: the stage stayed hidden"; exit 1; }
on_every_workspace || { say_states "FAIL: after the fullscreen window"; exit 1; }
say_states "after the fullscreen window"

# Workspace 2 (the xterm stays on workspace 1): the character is drawn there.
xdotool set_desktop 1
wait_until 10 bash -c '[ "$(xprop -root _NET_CURRENT_DESKTOP | sed "s/.* = //")" = 1 ]'
shot="$E2E_DIR/workspace-2.png"
drawn() {
  import -window root "$shot"
  [ "$(convert "$shot" -crop "180x180+$cx+$cy" -format %k info:)" -gt 8 ]
}
wait_until 10 drawn || { echo "FAIL: no character on workspace 2"; exit 1; }
echo "workspace 2: $(convert "$shot" -crop "180x180+$cx+$cy" -format %k info:) colours where the character stands"
cp "$shot" "${E2E_SHOT_DIR:-/dev/null}/workspace-2.png" 2>/dev/null || true
xdotool set_desktop 0

# The window manager shows the desktop: it hides the xterm, the characters stay.
wmctrl -k on
xterm_hidden() { xwininfo -id "$xterm_id" | grep -q IsUnMapped; }
wait_until 10 xterm_hidden || { echo "FAIL: showing the desktop left the xterm on screen"; exit 1; }
viewable || { echo "FAIL: showing the desktop hid the characters"; exit 1; }
wait_until 10 drawn || { echo "FAIL: no character while the desktop is shown"; exit 1; }
cp "$shot" "${E2E_SHOT_DIR:-/dev/null}/show-desktop.png" 2>/dev/null || true
wmctrl -k off
wait_until 10 bash -c "xwininfo -id $xterm_id | grep -q IsViewable" || { echo "FAIL: the xterm did not come back"; exit 1; }
wait_until 5 on_every_workspace || { say_states "FAIL: after showing the desktop"; exit 1; }
echo "showing the desktop left the characters on screen"

# Another program takes keep-above away: the next round of the housekeeping loop asks again.
# xprop follows the property, so the loss and the return are both seen, however fast.
e2e_spawn spy xprop -id "$stage" -spy _NET_WM_STATE
spy="$E2E_DIR/spy.out"
e2e_wait_line "$spy" '_NET_WM_STATE_ABOVE' 10 || { echo "FAIL: xprop saw no keep-above"; exit 1; }
start=$(date +%s%N)
wmctrl -i -r "$stage" -b remove,above
exec {fd}< <(exec timeout 6 tail -n +1 -F "$spy" 2>/dev/null)
follower=$!
gone=0 back=0
while read -r -u "$fd" line; do
  if [[ $line != *_NET_WM_STATE_ABOVE* ]]; then gone=1; elif [ "$gone" = 1 ]; then back=1; break; fi
done
took=$((($(date +%s%N) - start) / 1000000))
kill "$follower" 2>/dev/null || true
exec {fd}<&-
[ "$gone" = 1 ] || { echo "FAIL: keep-above was never taken away"; exit 1; }
[ "$back" = 1 ] || { echo "FAIL: keep-above never came back"; exit 1; }
echo "keep-above taken away and back after ${took} ms"
[ "$took" -le 2500 ] || { echo "FAIL: keep-above took ${took} ms to come back"; exit 1; }
e2e_wait_line "$APP_ERR" 'window stage-0-top: keep-above was dropped, asked for again' 5 || { echo "FAIL: no line"; exit 1; }

kill -TERM "$APP_PID"
e2e_wait_line "$APP_ERR" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
