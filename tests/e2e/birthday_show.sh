#!/usr/bin/env bash
# The real program on a private desktop session (session.sh) on the user's birthday, with no
# character placed: six seconds in it makes a stage of its own on the primary display, whose
# page plays the full show (the banner is on screen), and about 53 s after the start the stage
# is gone. CPU of the program and its web processes is measured while the show runs and after
# it ended.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
read -r year month day < <(date '+%Y %-m %-d')
printf '{"locale": "en", "themeRev": 1, "weather": "off", "birthday": {"month": %d, "day": %d, "year": %d, "name": "Ada"}}' \
    "$month" "$day" "$((year - 30))" >"$data/settings.json"
# Not a first run.
printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$data/install.json"
printf '{"mode":"play","allPaused":false,"overlays":[]}' >"$data/overlays.json"

# cpu_ticks PID: "pid ticks" lines (user and system clock ticks so far) of the process and its
# children (the web processes).
cpu_ticks() {
  local pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    [ -r "/proc/$pid/stat" ] || continue
    # A helper process may end between the listing and the reading.
    read -r -a fields < <(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
    echo "$pid $((fields[11] + fields[12]))"
  done
}
# cpu_percent PID SECONDS: the share of one core they used over the next SECONDS, counting the
# processes that lived through the whole window.
cpu_percent() {
  local before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$1")
  sleep "$2"  # a measuring window, not a wait for a condition
  after=$(cpu_ticks "$1")
  join <(sort <<<"$before") <(sort <<<"$after") | awk -v hz="$hz" -v s="$2" '{ used += $3 - $2 } END { printf "%d", used * 100 / (hz * s) }'
}

# Started as at login, so the library window (whose own page costs CPU) stays closed.
start_probe app "$program" --autostart
# fail TEXT: says why, with what the program logged since the last expected line.
fail() {
  echo "FAIL: $*" >&2
  while IFS= read -r -t 1 -u "$app_fd" line; do echo "  log: $line" >&2; done
  exit 1
}
expect_line "$app_fd" "*] birthday: celebration (today, 0 stage(s), own stage)" 40
started=$SECONDS
expect_line "$app_fd" "*] stage stage-0-top created on *"
origin=$(sed -n 's/.*at PhysRect { x: \(-*[0-9]*\), y: \(-*[0-9]*\), w: \([0-9]*\), h: \([0-9]*\) }.*/\1 \2 \3 \4/p' <<<"$line")
read -r sx sy sw sh <<<"$origin"

# The adult banner: a dark violet box centred 6 % below the stage's top.
shot="$E2E_DIR/birthday.png"
bx=$((sx + sw / 2)) by=$((sy + sh * 6 / 100 + 12))
deadline=$((SECONDS + 30))
while :; do
  import -window root "$shot"
  IFS=, read -r r g b <<<"$(e2e_pixel "$shot" "$bx" "$by")"
  if ((r < 90 && g < 60 && b > 60 && b > r)); then break; fi
  if ((SECONDS >= deadline)); then fail "no banner at $bx,$by (saw $r,$g,$b)"; fi
done
echo "banner on screen at $bx,$by: $r,$g,$b ($((SECONDS - started)) s after the start)"

during=$(cpu_percent "$app_pid" 5)
# By now the cake has risen in at the bottom centre: its cream base.
import -window root "$shot"
[ -n "${BIRTHDAY_SHOT:-}" ] && cp "$shot" "$BIRTHDAY_SHOT"
IFS=, read -r r g b <<<"$(e2e_pixel "$shot" "$((sx + sw / 2))" "$((sy + sh - 40))")"
((r > 200 && g > 190 && b > 160)) || fail "no cake at the bottom (saw $r,$g,$b)"
echo "cake on screen: $r,$g,$b"
expect_line "$app_fd" "*] stage stage-0-top destroyed" 70
echo "own stage removed $((SECONDS - started)) s after the start"
after=$(cpu_percent "$app_pid" 5)
echo "cpu while the show runs: ${during}% of a core; after it ended: ${after}%"
((after < 10)) || fail "${after}% of a core after the show ended"
