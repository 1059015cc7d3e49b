#!/usr/bin/env bash
# The real program on two monitors side by side with a panel along the top of the left one
# only: the left stage starts below the panel, the right one keeps its monitor's full height
# (the desktop's single work-area rectangle would cut both). The panel is an xterm that
# reserves the band the way docks do (_NET_WM_STRUT_PARTIAL).
#   desktop_monitors.sh PROGRAM
set -euo pipefail
program=$1
export E2E_SCREEN=3840x1080x24
source "$(dirname "$0")/menu_lib.sh"
e2e_session_start
stage_two_monitors 1920 1080
panel=$(stage_xterm panel 200x2+0+0)
xprop -id "$panel" -f _NET_WM_STRUT_PARTIAL 32c -set _NET_WM_STRUT_PARTIAL '0, 0, 40, 0, 0, 0, 0, 0, 0, 1919, 0, 0'
# The window manager takes the band out of its work area once it has read the property.
deadline=$((SECONDS + 10))
until [ "$(xprop -root _NET_WORKAREA | sed 's/.* = //' | cut -d, -f2 | tr -d ' ')" = 40 ]; do
  [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the window manager did not reserve the panel's band"; exit 1; }
done
echo "desktop work area: $(xprop -root _NET_WORKAREA | sed 's/.* = //' | cut -d, -f1-4)"

menu_data
left="display-$(stage_display_number left)"
right="display-$(stage_display_number right)"
MENU_DISPLAY=$left
first=$(menu_character pal1 pal Pal 300 300)
MENU_DISPLAY=$right
second=$(menu_character pal2 pal Pal 300 300)
menu_start "$program" "$first" "$second"
for display in "$left" "$right"; do
  e2e_wait_line "$APP_ERR" "stage stage-[0-9]+-top created on $display " 20 || { echo "FAIL: no stage on $display"; cat "$APP_ERR"; exit 1; }
done
grep -a 'stage stage-[0-9]*-top created on' "$APP_ERR" | sed 's/.*\] //'
grep -aq "created on $left at PhysRect { x: 0, y: 40, w: 1920, h: 1040 }" "$APP_ERR" \
  || { echo "FAIL: the left stage does not sit below the panel"; exit 1; }
grep -aq "created on $right at PhysRect { x: 1920, y: 0, w: 1920, h: 1080 }" "$APP_ERR" \
  || { echo "FAIL: the panel shrank the right monitor's stage"; exit 1; }
echo "left stage below the panel, right stage at its monitor's full height"

kill -TERM "$APP_PID"
e2e_wait_line "$APP_ERR" '\] bye' 20 || { echo "FAIL: no orderly stop"; exit 1; }
echo "PASS"
