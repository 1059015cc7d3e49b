#!/usr/bin/env bash
# A session without a compositing manager: no stage window can be transparent, so none is made
# (an opaque one would black out the desktop) and the log says why; once a compositing manager
# starts, the stage appears.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
E2E_COMPOSITOR=none e2e_session_start
xsetroot -solid '#336699'
stage_start "$probe" "$(stage_overlay pet false false)"
err="$E2E_DIR/probe.err"
e2e_wait_line "$err" 'no compositing manager: no stage window is shown until one runs' 10 \
  || { echo "no line about the missing compositing manager"; exit 1; }
if xdotool search --name '^Tumbleby Stage$' >/dev/null; then echo "a stage window was made"; exit 1; fi
import -window root "$E2E_DIR/bare.png"
# The desktop's own colour where the character would stand, not a black sheet.
[ "$(e2e_pixel "$E2E_DIR/bare.png" 160 160)" = "51,102,153" ] || { echo "the desktop is covered: $(e2e_pixel "$E2E_DIR/bare.png" 160 160)"; exit 1; }
echo "no stage without a compositing manager"

e2e_spawn xcompmgr xcompmgr
e2e_wait_line "$err" 'compositing manager running: the stage windows are shown' 15 \
  || { echo "the compositing manager was not noticed"; exit 1; }
e2e_wait_line "$err" 'stage stage-0-normal created on ' 10 || { echo "no stage once composited"; exit 1; }
stage_xids >/dev/null || { echo "no stage window"; exit 1; }
echo "the stage came with the compositing manager"
echo "PASS"
