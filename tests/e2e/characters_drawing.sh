#!/usr/bin/env bash
# The stage draws right in the mode the program picks for this machine's WebKit by itself: two
# characters that stand still, above three that walk all the time, are drawn whole in every
# picture, and the walkers leave no trails behind them. (Some WebKit releases draw only what
# changed in a frame, which loses the still ones; some blend each update over the last frame,
# which leaves a smear along the walkers' way.)
#   characters_drawing.sh PROGRAM CATALOG
set -euo pipefail
program=$1
catalog=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stage_lib.sh"
E2E_SCREEN=1920x1080x24 e2e_session_start

e2e_program_data '{"locale": "en", "weather": "off", "themeRev": 1}'
overlays="$data/overlays.json"

# Five built-in characters along the bottom, walking without end (the benchmark's placing); the
# last two are lifted clear of the walkers' way and paused, so that nothing of theirs changes.
size=180 still_y=420
number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
python3 "$here/../../bench/place_characters.py" "$catalog" "display-$number" 5 walking still always 2 |
  python3 -c 'import json, sys
d = json.load(sys.stdin)
for o in d["overlays"][3:]:
    o["y"], o["paused"] = int(sys.argv[1]), True
json.dump(d, sys.stdout)' "$still_y" >"$overlays"

# The desktop without the program: what "nothing drawn here" looks like.
import -window root "$E2E_DIR/desktop.png"
export TUMBLEBY_RENDERING=
e2e_spawn app "$program"
log="$E2E_DIR/app.err"
e2e_wait_line "$log" 'stage stage-0-top created on ' 30 || { echo "FAIL: no stage"; cat "$log"; exit 1; }
grep -E '\] rendering: stages' "$log"

walker_xs() { python3 -c 'import json, sys
print(" ".join(str(round(o["x"])) for o in json.load(open(sys.argv[1]))["overlays"][:3]))' "$overlays" 2>/dev/null || true; }
# moved_from "X1 X2 X3" DISTANCE: every walker is DISTANCE points or more from where it was.
moved_from() {
  python3 -c 'import sys
was, now, far = sys.argv[1].split(), sys.argv[2].split(), float(sys.argv[3])
sys.exit(not (len(now) == len(was) and all(abs(float(a) - float(b)) >= far for a, b in zip(was, now))))' "$1" "$(walker_xs)" "$2"
}
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
# differing A B GEOMETRY: how many pixels of that box differ between two pictures.
differing() {
  convert "$1" -crop "$3" +repage "$E2E_DIR/a.png"
  convert "$2" -crop "$3" +repage "$E2E_DIR/b.png"
  compare -metric AE -fuzz 4% "$E2E_DIR/a.png" "$E2E_DIR/b.png" null: 2>&1 || true
}
# drawn SHOT GEOMETRY: how many pixels of that box differ from the bare desktop.
drawn() { differing "$1" "$E2E_DIR/desktop.png" "$2"; }

# The walkers set off from their places; each picture comes after all of them walked on again.
start=$(walker_xs)
wait_until 40 moved_from "$start" 120 || { echo "FAIL: the walkers stayed near $start (now $(walker_xs))"; cat "$log"; exit 1; }
stills=$(python3 -c 'import json, sys
print(" ".join("%d,%d" % (round(o["x"]), round(o["y"])) for o in json.load(open(sys.argv[1]))["overlays"][3:]))' "$overlays")
strip="1920x$((1080 - 860))+0+860"
for shot in 1 2 3; do
  before=$(walker_xs)
  wait_until 30 moved_from "$before" 60 || { echo "FAIL: the walkers stopped near $before"; exit 1; }
  import -window root "$E2E_DIR/shot-$shot.png"
done
cp "$E2E_DIR/shot-3.png" "${E2E_SHOT:-/dev/null}" 2>/dev/null || true

# Whole: each still character covers a good part of its box in every picture.
largest=0
for still in $stills; do
  box="${size}x${size}+${still%,*}+${still#*,}"
  for shot in 1 2 3; do
    count=$(drawn "$E2E_DIR/shot-$shot.png" "$box")
    [ "$count" -ge $((size * size / 8)) ] ||
      { echo "FAIL: picture $shot shows only $count pixels of the still character at $box"; exit 1; }
  done
  echo "still character at $box: $count pixels drawn"
  [ "$count" -gt "$largest" ] && largest=$count
done
# No trails: the walkers' strip shows little more than three characters' worth of pixels (a
# smear along their way would cover hundreds of points of it by now).
for shot in 1 2 3; do
  count=$(drawn "$E2E_DIR/shot-$shot.png" "$strip")
  [ "$count" -le $((3 * largest * 2)) ] ||
    { echo "FAIL: picture $shot has $count pixels drawn in the walkers' strip, more than three walkers ($largest each) make"; exit 1; }
  echo "walkers' strip in picture $shot: $count pixels drawn"
done
# Still means still: the same pixels in every picture, whatever passed beside them.
for still in $stills; do
  box="${size}x${size}+${still%,*}+${still#*,}"
  for shot in 2 3; do
    changed=$(differing "$E2E_DIR/shot-1.png" "$E2E_DIR/shot-$shot.png" "$box")
    [ "$changed" -le $((size * size / 100)) ] ||
      { echo "FAIL: the still character at $box changed in $changed pixels between pictures 1 and $shot"; exit 1; }
    echo "still character at $box: $changed pixels changed between pictures 1 and $shot"
  done
done
echo "PASS"
