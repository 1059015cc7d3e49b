#!/usr/bin/env bash
# A stage over an xterm: clicks pass through to the xterm except over the region the page
# reported; the cursor loop switches the window's input region as the pointer moves.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
clicks="$E2E_DIR/xterm-clicks"
# The xterm reports mouse presses (X10 mouse mode) to a file: 6 bytes per press.
e2e_spawn xterm xterm -geometry 100x40+0+0 -e sh -c "printf '\033[?9h'; stty raw -echo; exec head -c 6 > '$clicks'"
timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" >/dev/null
export TUMBLEBY_DEBUG_LOG=
stage_start "$probe" "$(stage_overlay pet false false)" --hit-rect stage-0-normal:pet:300,0,100,100
err="$E2E_DIR/probe.err"
read -r sx sy <<<"$(stage_origin stage-0-normal)"
echo "stage at $sx,$sy"

# Over the character (edit mode): the stage takes the mouse, the xterm gets nothing.
xdotool mousemove $((sx + 350)) $((sy + 50))
e2e_wait_line "$err" 'stage-0-normal: ignore_cursor_events=false' 10 || { echo "the stage did not take the mouse"; exit 1; }
xdotool click 1
if e2e_wait_line "$clicks" '.' 2; then echo "the xterm got the click over the character"; exit 1; fi
echo "click over the character stayed with the stage"

# Elsewhere: the region is gone and the click reaches the xterm below.
xdotool mousemove $((sx + 150)) $((sy + 150))
e2e_wait_line "$err" 'stage-0-normal: ignore_cursor_events=true' 10 || { echo "the stage kept the mouse"; exit 1; }
xdotool click 1
e2e_wait_line "$clicks" '.' 10 || { echo "the xterm got no click"; exit 1; }
echo "click elsewhere reached the xterm: $(od -An -tx1 "$clicks")"
echo "PASS"
