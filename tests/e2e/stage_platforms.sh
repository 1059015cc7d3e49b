#!/usr/bin/env bash
# The tops of two xterms reach the stage as platforms, frame-corrected; moving one sends a new
# list; an unchanged desktop sends nothing.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
a=$(stage_xterm one 40x10+100+300)
b=$(stage_xterm two 40x10+700+200)
stage_start "$probe" "$(stage_overlay pet false true)"
out="$E2E_DIR/probe.out"

# frame_edge ID X|Y: where the window manager's frame of an xterm starts, in stage points.
frame_edge() {
  local id=$1 axis=$2 abs extents work field
  abs=$(xwininfo -id "$id" | sed -n "s/.*Absolute upper-left $axis: *//p")
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p')
  work=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p')
  if [ "$axis" = X ]; then field=1; else field=3; fi
  echo $(( abs - $(cut -d, -f$field <<<"$extents" | tr -d ' ') - $(cut -d, -f$(( field == 1 ? 1 : 2 )) <<<"$work" | tr -d ' ') ))
}
e2e_wait_line "$out" "^EMIT stage-0-normal tumbleby://platforms .*\"id\":\"$((a))\".*\"id\":\"$((b))\"|^EMIT stage-0-normal tumbleby://platforms .*\"id\":\"$((b))\".*\"id\":\"$((a))\"" 20 \
  || { echo "no platforms for both xterms"; grep platforms "$out"; exit 1; }
line=$(grep 'tumbleby://platforms' "$out" | tail -n1)
echo "$line"
for id in "$a" "$b"; do
  want=$(frame_edge "$id" Y)
  grep -q "\"id\":\"$((id))\",\"x\":[-0-9.]*,\"y\":$want.0" <<<"$line" || { echo "xterm $id: top is not $want"; exit 1; }
done
echo "both tops frame-corrected"

xdotool windowmove --sync "$a" 160 300
moved=$(frame_edge "$a" X)
e2e_wait_line "$out" "^EMIT stage-0-normal tumbleby://platforms .*\"id\":\"$((a))\",\"x\":$moved.0" 10 \
  || { echo "moving an xterm sent no new list (wanted x $moved)"; grep platforms "$out"; exit 1; }
echo "moved: $(grep 'tumbleby://platforms' "$out" | tail -n1)"

stage_no_line "$out" 'tumbleby://platforms' 2 || { echo "an unchanged desktop sent platforms"; exit 1; }
echo "nothing sent while nothing moved"
echo "PASS"
