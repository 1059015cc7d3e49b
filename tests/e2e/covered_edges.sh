#!/usr/bin/env bash
# The real program (its test build, which logs what the window tracker sends each stage) on a
# 1920×1080 session in winter, with an xterm behind the library window: with the library
# minimised, the xterm's top is a platform of the winter stage and carries a drift; with the
# library maximised over it, the stage loses that platform (and so its drift).
#   covered_edges.sh PROGRAM
set -euo pipefail
program=$1
E2E_SCREEN=1920x1080x24
source "$(dirname "$0")/stage_lib.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

# The automatic weather snows from 11 November to the end of February: name winter outright,
# so the check does not depend on today's date. The snow falls on the top stage of a display
# with characters: the one placed holds still at the top left, away from the xterm.
stage_program_data '{"locale": "en", "themeRev": 1, "weather": "winter"}'

e2e_spawn term xterm -geometry 100x12+420+520 -title behind
term=$(timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" | head -n1)
IFS=', ' read -r fl _ ft _ <<<"$(xprop -id "$term" _NET_FRAME_EXTENTS | sed 's/.*= //')"
info=$(xwininfo -id "$term")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
tx=$(($(field 'Absolute upper-left X') - fl)) ty=$(($(field 'Absolute upper-left Y') - ft))
tw=$(($(field Width) + 2 * fl))
echo "xterm $term: frame from $tx,$ty, $tw wide"

start_probe app "$program"
fail() {
  echo "FAIL: $*" >&2
  show_lines "$app_fd" app
  exit 1
}
expect_line "$app_fd" "*] stage stage-0-top created on *" 40 || fail "no winter stage"
# A character is placed, so the library opens on its shortcut.
xdotool key ctrl+alt+o
expect_line "$app_fd" "*] library window created" 40 || fail "no library window"
library=$(e2e_library_xid) || fail "the library window was never shown"

# follow PATTERN SECONDS: reads the program's log until a line matches (left in $line).
log="$E2E_DIR/app.log"
: >"$log"
follow() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    if IFS= read -r -t 1 -u "$app_fd" line; then
      echo "$line" >>"$log"
      if grep -q -E -- "$1" <<<"$line"; then return 0; fi
    fi
  done
  return 1
}

# bright_share IMAGE X Y W H: the per cent of pixels in the box that are snow: white by day,
# its darkest blue-grey at night (the snow's light follows the hour, and night starts at 21:00),
# well above the grey root window (128) and the library's dark page.
bright_share() {
  convert "$1" -crop "$4x$5+$2+$3" -depth 8 txt:- | sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ n++; if ($1 > 160 && $2 > 170 && $3 > 200) b++ } END { printf "%d", n ? b * 100 / n : 0 }'
}

# Uncovered: the xterm's top is a platform, and a drift lies on it (the rows just above the
# frame's top edge, over the dark root window, turn white).
xdotool windowminimize "$library"
follow "test event tumbleby://platforms stage-0-top .*\"id\":\"$((term))\"" 30 \
  || fail "the uncovered xterm's top never became a platform"
echo "uncovered: $line"
deadline=$((SECONDS + 20))
while :; do
  import -window root "$E2E_DIR/uncovered.png"
  share=$(bright_share "$E2E_DIR/uncovered.png" $((tx + 30)) $((ty - 3)) $((tw - 60)) 2)
  ((share >= 60)) && break
  ((SECONDS < deadline)) || fail "no drift on the uncovered xterm's top ($share % bright)"
done
[ -n "${UNCOVERED_SHOT:-}" ] && cp "$E2E_DIR/uncovered.png" "$UNCOVERED_SHOT"
echo "drift on the uncovered xterm: $share % of the rows above its top are snow"

# Covered: the library, back and maximised, covers the xterm's top; the stage's list loses it.
wmctrl -i -a "$library"
wmctrl -i -r "$library" -b add,maximized_vert,maximized_horz
IFS=', ' read -r wx wy ww wh _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"
echo "work area $wx,$wy ${ww}x$wh"
# Both, in either order (the list may lose the xterm while the library is still being
# maximised): the stage's rects hold the whole work area, and its platforms lost the xterm.
maximised="test event tumbleby://window-rects stage-0-top \[\[0\.0,0\.0,$ww\.0,$wh\.0\]"
seen_rects=0 lost=0 deadline=$((SECONDS + 30))
while ((seen_rects == 0 || lost == 0)); do
  ((SECONDS < deadline)) || fail "maximised library seen: $seen_rects; xterm's platform lost: $lost"
  IFS= read -r -t 1 -u "$app_fd" line || continue
  echo "$line" >>"$log"
  if grep -q -E -- "$maximised" <<<"$line"; then seen_rects=1; fi
  if [[ $line == *"test event tumbleby://platforms stage-0-top "* ]]; then
    if grep -q "\"id\":\"$((term))\"" <<<"$line"; then lost=0; else lost=1; covered=$line; fi
  fi
done
echo "covered: $covered"
# The drift goes from the library's dark page once the stage has the new list (a few loose
# flakes may pass the rows).
deadline=$((SECONDS + 20))
while :; do
  import -window root "$E2E_DIR/covered.png"
  share=$(bright_share "$E2E_DIR/covered.png" $((tx + 30)) $((ty - 3)) $((tw - 60)) 2)
  ((share < 20)) && break
  ((SECONDS < deadline)) || fail "a drift stays over the library where the covered xterm's top is ($share % bright)"
done
[ -n "${COVERED_SHOT:-}" ] && cp "$E2E_DIR/covered.png" "$COVERED_SHOT"
echo "no drift over the library at the covered xterm's top: $share % bright"
echo "PASS"
