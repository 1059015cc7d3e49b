#!/usr/bin/env bash
# The stage windows' desktop properties: on every workspace, out of the taskbar and the pager,
# above other windows only for the "top" layer, never focused.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
stage_start "$probe" "$(stage_overlay below false false),$(stage_overlay above true false)"
ids=$(stage_managed_xids 2) || { echo "the window manager did not take over two stage windows"; exit 1; }
mapfile -t ids <<<"$ids"
[ "${#ids[@]}" -eq 2 ] || { echo "expected two stage windows, found ${#ids[@]}"; exit 1; }
above=0
for id in "${ids[@]}"; do
  props=$(xprop -id "$id" _NET_WM_STATE _NET_WM_DESKTOP WM_HINTS)
  echo "$id: $(tr '\n' ' ' <<<"$props")"
  for wanted in _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER; do
    grep -q -- "$wanted" <<<"$props" || { echo "$id: missing $wanted"; exit 1; }
  done
  grep -q -- _NET_WM_STATE_STICKY <<<"$props" || grep -q -- '= 4294967295' <<<"$props" \
    || { echo "$id: not on every workspace"; exit 1; }
  if grep -q -- _NET_WM_STATE_ABOVE <<<"$props"; then above=$((above + 1)); fi
done
[ "$above" -eq 1 ] || { echo "$above stage windows kept above, wanted only the top layer's"; exit 1; }
active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p')
for id in "${ids[@]}"; do
  [ "$((active))" -ne "$id" ] || { echo "a stage window took the focus"; exit 1; }
done
echo "PASS"
