#!/usr/bin/env bash
# The real program started at login with one character and a one-time reminder that is already
# due: the tries that come before the stage's page can show the bubble (no listener yet, or its
# characters not yet there) are refused and the reminder stays pending; the page takes it only
# when it shows it, so the bubble is on screen and the history holds one "shown".
#   reminder_bubble.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/stage_lib.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

stage_program_data '{"locale": "en", "themeRev": 1, "weather": "off", "onboardingDone": true}'
# A built-in character the start-up refresh draws from the catalogue.
sed -i 's/"assetId":"seed:cat","slug":"cat","name":"Cat"/"assetId":"seed:tiny-robot","slug":"tiny-robot","name":"Tiny Robot"/' "$data/overlays.json"
reminders="$data/reminders.json"
printf '{"reminders":[{"id":"r1","title":"Tea","message":"Time for tea","schedule":{"kind":"once","at":"%s"},"createdAt":"2026-01-01T00:00:00Z"}]}' \
  "$(date '+%Y-%m-%dT%H:%M')" >"$reminders"

start_probe app "$program" --autostart
fail() {
  echo "FAIL: $*" >&2
  show_lines "$app_fd" app
  exit 1
}
expect_line "$app_fd" "*] stage stage-0-top created on *" 60 || fail "no stage"

# history: the actions of the stored history, newest first.
history() {
  python3 -c 'import json,sys; print(" ".join(e["id"] + ":" + e["action"] for e in json.load(open(sys.argv[1])).get("history", [])))' \
    "$reminders" 2>/dev/null || true
}
deadline=$((SECONDS + 30))
until [ "$(history)" = "r1:shown" ]; do
  ((SECONDS < deadline)) || fail "the reminder was not recorded as shown (history: $(history))"
done
# The bubble, white, under the character that stands at (100, 100) in its 120-point box.
shot="$E2E_DIR/bubble.png"
e2e_wait_pixel "$shot" 60 320 "255,255,255" 20 || fail "no bubble on screen with the reminder recorded as shown"
[ -n "${BUBBLE_SHOT:-}" ] && cp "$shot" "$BUBBLE_SHOT"
[ "$(history)" = "r1:shown" ] || fail "history: $(history)"
echo "bubble on screen, history: $(history)"
echo "PASS"
