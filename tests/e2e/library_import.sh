#!/usr/bin/env bash
# The real program on a private desktop session (session.sh): a person imports their own
# pictures in the library window. "Choose a file" opens the desktop's file dialog (GTK's own,
# as no portal runs here), which the check answers with a PNG; then three drags from another
# program's window drop an animated GIF, a PNG and a folder of frames on the window. Each is
# imported (library.json, the library folder), shown in My characters and put on the screen
# (overlays.json, a stage window). The page's controls are found over the accessibility bus
# (page_control.py) and clicked with xdotool.
#   library_import.sh PROGRAM DESKTOP_PROBE
set -euo pipefail
program=$1
probe=$2
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start
source "$(dirname "$0")/library_lib.sh"

media="$E2E_DIR/media"
mkdir -p "$media/wave"
convert -size 40x30 xc:'#e0409a' "$media/Pink Square.png"
convert -size 48x48 -delay 20 xc:'#2f9e44' xc:'#1971c2' xc:'#f08c00' -loop 0 "$media/Blinky.gif"
convert -size 24x24 xc:'#7048e8' "$media/Violet.PNG"
for n in 1 2 10; do convert -size 32x32 "xc:rgb($((n * 20)),80,160)" "$media/wave/wave_$n.png"; done

library_start "$program" '{"locale": "en", "themeRev": 1, "weather": "off", "onboardingDone": true}'

# imported COUNT: waits until library.json holds COUNT records; prints the newest as
# "id<TAB>name<TAB>assetType<TAB>path<TAB>frames".
imported() {
  e2e_wait_line "$data/library.json" '"id"' 30 || fail "no library.json"
  local deadline=$((SECONDS + 30)) out
  until out=$(python3 - "$data/library.json" "$1" <<'PY'
import json, sys
assets = json.load(open(sys.argv[1]))
assets = assets if isinstance(assets, list) else assets.get("assets", [])
if len(assets) < int(sys.argv[2]):
    sys.exit(1)
a = assets[0]
print("\t".join([a["id"], a["name"], a["assetType"], a["path"], str(len(a.get("frames") or []))]))
PY
  ); do
    [ "$SECONDS" -lt "$deadline" ] || fail "library.json never held $1 records"
    e2e_wait_line "$data/library.json" '"id"' 5 || true
  done
  echo "$out"
}
# placed ID: waits until overlays.json places a character made from the imported ID.
placed() {
  local deadline=$((SECONDS + 30))
  until grep -q "\"local:$1\"" "$data/overlays.json" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "local:$1 never placed"
    e2e_wait_line "$data/overlays.json" "local:$1" 5 || true
  done
}
# through_steps: from the preview step of the create view to the screen.
# The steps' buttons sit at the library's bottom right, where the characters placed before stand
# in front of them (and rightly take a click there): they are pressed through the page.
press() { "$control" --press "$app_pid" "$@" || fail "could not press '$1'"; }
through_steps() {
  press "Next"
  # Both steps have their Next in one place: press the second only once the first step is gone
  # (its "Start over" with it), or the press can reach the first step's button again.
  "$control" --gone "$app_pid" "Start over" || fail "the preview step stayed"
  press "Next"
  press "Add to screen"
}
# check_shown NAME ID SHOT: My characters lists it; the stage shows it.
check_shown() {
  placed "$2"
  click "My characters"
  "$control" "$app_pid" "Delete $1" >/dev/null || fail "My characters does not list $1"
  import -window root "$shots/$3.png"
  echo "imported, listed and placed: $1 ($shots/$3.png)"
}

# 1. The file dialog.
click "Create your own"
click "Choose a file"
dialog=$(timeout 15 xdotool search --sync --limit 1 --onlyvisible --name '^Choose a file$') || fail "no file dialog"
deadline=$((SECONDS + 15))
until [ "$(xdotool getactivewindow 2>/dev/null)" = "$dialog" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the dialog never became active"
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
done
import -window root "$shots/dialog.png"
xdotool key ctrl+l
xdotool type "$media/Pink Square.png"
# The dialog may still be checking what was typed: press until it answers.
press_until "$app_fd" "*] file dialog: 1 chosen" Return || fail "the dialog did not take the file"
record=$(imported 1) || exit 1
IFS=$'\t' read -r id name type path _ <<<"$record"
[ "$name" = "Pink Square" ] && [ "$type" = png ] && [ -f "$path" ] || fail "dialog import: $name $type $path"
through_steps
check_shown "Pink Square" "$id" dialog-import

# 2. Drops from another program's window, one drag each.
drop_on_library() {
  local file=$1 sx sy tx ty
  start_probe source "$probe" drag-source "$file"
  expect_line "$source_fd" "source *" || fail "no drag source"
  read -r _ sx sy <<<"$line"
  eval "$(xdotool getwindowgeometry --shell "$library")"
  tx=$((X + WIDTH * 3 / 4)) ty=$((Y + HEIGHT / 2))
  xdotool mousemove "$sx" "$sy" mousedown 1
  local moved=0 step
  for step in 10 20 30 40 50; do
    xdotool mousemove "$((sx + step))" "$sy"
    if IFS= read -r -t 1 -u "$source_fd" line && [[ $line == "drag begin" ]]; then moved=1; break; fi
  done
  [ "$moved" = 1 ] || fail "the drag did not start"
  xdotool mousemove "$tx" "$ty"
  xdotool mousemove "$((tx + 5))" "$((ty + 5))"
  expect_line "$source_fd" "drag accepted" || fail "the library window did not take the drag"
  import -window root "$shots/dragging-$(basename "$file").png"
  xdotool mouseup 1
  expect_line "$source_fd" "drag end" || fail "the drag did not end"
  kill "$source_pid" 2>/dev/null || true
}
count=1
for file in "$media/Blinky.gif" "$media/Violet.PNG" "$media/wave"; do
  click "Create your own"
  drop_on_library "$file"
  count=$((count + 1))
  record=$(imported "$count") || exit 1
  IFS=$'\t' read -r id name type path frames <<<"$record"
  case $file in
    *.gif) [ "$name" = Blinky ] && [ "$type" = gif ] || fail "GIF drop: $name $type" ;;
    *.PNG) [ "$name" = Violet ] && [ "$type" = png ] || fail "PNG drop: $name $type" ;;
    *) [ "$name" = wave ] && [ "$type" = frames ] && [ "$frames" = 3 ] || fail "folder drop: $name $type $frames" ;;
  esac
  [ -e "$path" ] || fail "no stored file $path"
  through_steps
  check_shown "$name" "$id" "drop-$name"
done
[ "$(grep -c '"local:' "$data/overlays.json")" -ge 4 ] || fail "not every import is placed"
echo "library import: the dialog and three drops imported, listed and placed"
