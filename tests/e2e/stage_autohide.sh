#!/usr/bin/env bash
# A fullscreen xterm hides the stage windows (with the auto-hide line); leaving fullscreen
# shows them again.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
xterm_id=$(stage_xterm full 80x24+50+50)
stage_start "$probe" "$(stage_overlay pet false false)"
err="$E2E_DIR/probe.err"
stage=$(stage_xids | head -n1)
# The window manager maps the window on its own time, after the probe is ready.
timeout 10 bash -c "until xwininfo -id $stage | grep -q IsViewable; do sleep 0.1; done" \
  || { echo "the stage window is not shown"; exit 1; }

wmctrl -i -r "$xterm_id" -b add,fullscreen
wmctrl -i -a "$xterm_id"
e2e_wait_line "$err" 'auto-hide: overlays hidden \(fullscreen\)' 15 || { echo "no auto-hide line"; exit 1; }
grep 'auto-hide\|fullscreen app' "$err"
timeout 10 bash -c "until xwininfo -id $stage | grep -q IsUnMapped; do sleep 0.1; done" \
  || { echo "the stage window stayed on screen"; exit 1; }
echo "hidden while fullscreen"

wmctrl -i -r "$xterm_id" -b remove,fullscreen
e2e_wait_line "$err" 'auto-hide: overlays shown' 15 || { echo "the stages did not come back"; exit 1; }
timeout 10 bash -c "until xwininfo -id $stage | grep -q IsViewable; do sleep 0.1; done" \
  || { echo "the stage window stayed hidden"; exit 1; }
echo "shown again"
echo "PASS"
