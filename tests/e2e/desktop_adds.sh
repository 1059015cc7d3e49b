#!/usr/bin/env bash
# The real program opens its library window for a returning user with nothing on the screen; a
# person presses a character's "Add to screen" three times, each as soon as the button takes
# the press again. The three stand side by side along the bottom, from the bottom-right corner
# leftwards, 0.8 × W + 12 apart (156 points for the default 180-point box), never on one spot.
# Where each one first stands is read from overlays.json as the program saves it after the add.
#   desktop_adds.sh PROGRAM
set -euo pipefail
program=$1
export E2E_SCREEN=1920x1080x24
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start
source "$(dirname "$0")/library_lib.sh"
library_start "$program" '{"locale": "en", "themeRev": 1, "weather": "off", "onboardingDone": true}'
overlays="$data/overlays.json"
IFS=', ' read -r _ _ ww wh _ <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //')"

# placed N: waits until overlays.json holds N characters; prints the x of the newest as saved.
placed() {
  local deadline=$((SECONDS + 30)) x
  until x=$(python3 - "$overlays" "$1" <<'PY'
import json, sys
try:
    found = json.load(open(sys.argv[1]))["overlays"]
except Exception:
    sys.exit(1)
if len(found) < int(sys.argv[2]):
    sys.exit(1)
print(round(found[int(sys.argv[2]) - 1]["x"]))
PY
  ); do
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
  echo "$x"
}

# Found as a person finds it: typed into the search box.
at=$("$control" "$app_pid" Search "") || fail "no search box in the library"
read -r cx cy <<<"$at"
xdotool mousemove "$cx" "$cy" click 1
xdotool type --delay 40 "Tiny Robot"
xdotool key Return
name="Add Tiny Robot to the screen"
xs=()
for n in 1 2 3; do
  at=$("$control" "$app_pid" "$name") || fail "no '$name' button in the library"
  read -r cx cy <<<"$at"
  xdotool mousemove "$cx" "$cy" click 1
  x=$(placed "$n") || fail "the press number $n placed no character"
  xs+=("$x")
done
echo "work area ${ww}x$wh; the three stand at x ${xs[*]}"
step=156 right=$((ww - 180 - 24))
expected="$right $((right - step)) $((right - 2 * step))"
[ "${xs[*]}" = "$expected" ] || fail "they stand at x ${xs[*]}, not side by side at $expected"
import -window root "$E2E_DIR/adds.png"
[ -n "${E2E_SHOTS:-}" ] && cp "$E2E_DIR/adds.png" "$E2E_SHOTS/adds.png"
echo "PASS"
