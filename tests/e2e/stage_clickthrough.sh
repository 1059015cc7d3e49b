#!/usr/bin/env bash
# A stage over an xterm: clicks pass through to the xterm except over the region that the stage
# page reports for its character; the cursor loop switches the window's input region as the
# pointer moves.
#
# The region is the real page's (a paused character in a 120-point box at 100,100, grown by the
# page's 14-point margin): a stand-in list would be replaced whenever the page boots. Each step
# waits for a line written after the pointer moved and then for the X server to route the
# pointer by the new input shape, since the window is changed on the main loop a moment after
# the line.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
clicks="$E2E_DIR/xterm-clicks"
# The xterm reports mouse presses (X10 mouse mode) to a file: 6 bytes per press.
e2e_spawn xterm xterm -geometry 100x40+0+0 -e sh -c "printf '\033[?9h'; stty raw -echo; exec head -c 6 > '$clicks'"
timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" >/dev/null
export TUMBLEBY_DEBUG_LOG=
STAGE_PAUSED=true stage_start "$probe" "$(stage_overlay pet false false)"
err="$E2E_DIR/probe.err"
read -r sx sy <<<"$(stage_origin stage-0-normal)"
stage=$(stage_xids | head -n1)
echo "stage $stage at $sx,$sy"

# Over the character (edit mode): the stage takes the mouse, the xterm gets nothing.
mark=$(wc -l <"$err")
xdotool mousemove $((sx + 160)) $((sy + 160))
stage_new_line "$err" "$mark" 'stage-0-normal: ignore_cursor_events=false' 20 || { echo "the stage did not take the mouse"; exit 1; }
stage_wait_pointer_on "$stage" yes 10 || { echo "the pointer is not on the stage"; exit 1; }
xdotool click 1
if e2e_wait_line "$clicks" '.' 2; then echo "the xterm got the click over the character"; exit 1; fi
echo "click over the character stayed with the stage"

# Elsewhere: the region is gone and the click reaches the xterm below.
mark=$(wc -l <"$err")
xdotool mousemove $((sx + 400)) $((sy + 300))
stage_new_line "$err" "$mark" 'stage-0-normal: ignore_cursor_events=true' 10 || { echo "the stage kept the mouse"; exit 1; }
stage_wait_pointer_on "$stage" no 10 || { echo "the pointer stayed on the stage"; exit 1; }
xdotool click 1
e2e_wait_line "$clicks" '.' 10 || { echo "the xterm got no click"; exit 1; }
echo "click elsewhere reached the xterm: $(od -An -tx1 "$clicks")"
echo "PASS"
