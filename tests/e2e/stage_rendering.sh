#!/usr/bin/env bash
# How the views draw is chosen once at start and named in one log line; TUMBLEBY_RENDERING
# overrides the choice, and a value it does not know is said so and changes nothing.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
line='^\[tumbleby [0-9:.]*\] rendering: stages'
drawing='(accelerated|accelerated\+cpu-painting|accelerated\+damage|non-accelerated)'
machine='(software|hardware) GL, WebKit [0-9]+\.[0-9]+\.[0-9]+\)$'

TUMBLEBY_RENDERING=fast STAGE_PAUSED=true stage_start "$probe" "$(stage_overlay still true false)"
grep -q 'rendering: unknown TUMBLEBY_RENDERING value "fast" (auto, accelerated, cpu-painting, damage or non-accelerated): the machine'"'"'s default is used' \
  "$E2E_DIR/probe.err" || { echo "no warning about the unknown value"; cat "$E2E_DIR/probe.err"; exit 1; }
chosen=$(grep -E "$line" "$E2E_DIR/probe.err")
echo "default: $chosen"
[ "$(grep -cE "$line" "$E2E_DIR/probe.err")" -eq 1 ] || { echo "the choice was not logged exactly once"; exit 1; }
grep -qE "rendering: stages $drawing, library $drawing \($machine" <<<"$chosen" || { echo "unexpected choice line"; exit 1; }
# Software GL: the stages draw without GL only on 2.52, the line seen to draw transparent pages
# right that way; on every other they draw with damage tracking (the page keeps its frames whole).
if grep -qE 'software GL, WebKit 2\.52\.' <<<"$chosen"; then
  grep -q 'rendering: stages non-accelerated, library non-accelerated' <<<"$chosen" || { echo "the stages do not draw without GL"; exit 1; }
elif grep -q 'software GL' <<<"$chosen"; then
  grep -q 'rendering: stages accelerated+damage, library non-accelerated' <<<"$chosen" || { echo "the stages do not track damage"; exit 1; }
fi
if grep -q 'rendering: this WebKit lacks a feature\|web process of window' "$E2E_DIR/probe.err"; then cat "$E2E_DIR/probe.err"; exit 1; fi
kill "$PROBE_PID"
wait "$PROBE_PID" || true

TUMBLEBY_RENDERING=cheap STAGE_PAUSED=true stage_start "$probe" "$(stage_overlay still true false)"
chosen=$(grep -E "$line" "$E2E_DIR/probe.err")
echo "override: $chosen"
grep -qE "rendering: stages non-accelerated, library non-accelerated \(TUMBLEBY_RENDERING=cheap; $machine" <<<"$chosen" \
  || { echo "the override was not applied"; exit 1; }
[ "$(stage_xids | wc -l)" -eq 1 ] || { echo "expected one stage window"; exit 1; }
echo "PASS"
