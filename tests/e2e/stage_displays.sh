#!/usr/bin/env bash
# Two monitors, a character on each: a stage window on each. The second monitor goes away:
# its stage window is destroyed and its character moves to the first display (and is saved so).
probe=$1
source "$(dirname "$0")/stage_lib.sh"
E2E_SCREEN=2560x800x24 e2e_session_start
stage_two_monitors 1280 800
xrandr --listmonitors
right="display-$(stage_display_number right)"
stage_start "$probe" "$(stage_overlay a false false),$(stage_overlay b false false "$right")"
err="$E2E_DIR/probe.err"
e2e_wait_line "$err" "stage stage-[0-9]+-normal created on $right at PhysRect \{ x: 1280, y: 0," 10 \
  || { echo "no stage on the second monitor"; cat "$err"; exit 1; }
label=$(sed -n "s/.*stage \(stage-[0-9]*-normal\) created on $right .*/\1/p" "$err")
ids=$(stage_managed_xids 2) || { echo "expected two stage windows"; exit 1; }
[ "$(wc -l <<<"$ids")" -eq 2 ] || { echo "expected two stage windows, found $(wc -l <<<"$ids")"; exit 1; }
echo "a stage window on each monitor ($label on the second)"

xrandr --delmonitor right
e2e_wait_line "$err" 'display layout changed, re-laying out stages' 10 || { echo "the change was not seen"; exit 1; }
e2e_wait_line "$err" "stage $label destroyed" 10 || { echo "the second stage stayed"; exit 1; }
left="display-$(stage_display_number left)"
timeout 10 bash -c "until [ \$(grep -c '\"displayId\": \"$left\"' '$E2E_DIR/data/overlays.json') -eq 2 ]; do sleep 0.1; done" \
  || { echo "the character did not move to the first display"; cat "$E2E_DIR/data/overlays.json"; exit 1; }
echo "its character moved to $left"
echo "PASS"
