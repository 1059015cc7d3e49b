#!/usr/bin/env bash
# The real program started before any StatusNotifier watcher (a slow login): its tray icon is
# an XEmbed one; when a watcher appears later the icon moves there and leaves the XEmbed tray;
# when the watcher goes the icon is back in the XEmbed tray.
#   tray_watcher_later.sh PROGRAM WATCHER
set -euo pipefail
program=$1
watcher=$2
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

e2e_program_data '{"locale": "en", "themeRev": 1}'

e2e_spawn app "$program"
app_pid=$E2E_LAST_PID
launched=$SECONDS
log="$E2E_DIR/app.err"

# xembed_icons: the program's windows that an XEmbed tray embedded (mapped plugs).
xembed_icons() {
  local id
  for id in $(xdotool search --pid "$app_pid" 2>/dev/null || true); do
    xprop -id "$id" _XEMBED_INFO 2>/dev/null | grep -qE '= 0x[0-9a-f]+, 0x1$' && echo "$id"
  done
  return 0
}
# until_within SECONDS COMMAND...: polls until the command succeeds, failing after SECONDS.
until_within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; done
}
has_xembed_icon() { [ -n "$(xembed_icons)" ]; }
no_xembed_icon() { [ -z "$(xembed_icons)" ]; }

# The program's own sign that it settled for the XEmbed tray: its icon there.
until_within 30 has_xembed_icon || { echo "FAIL: no XEmbed icon"; cat "$log"; exit 1; }
started=$SECONDS
echo "XEmbed icon $(xembed_icons) in the tray"

# The watcher comes now, after the program: the item registers with it within 15 s.
start_probe watcher "$watcher"
expect_line "$watcher_fd" "watcher ready"
expect_line "$watcher_fd" "item *" 15 || { tail -n 20 "$log"; exit 1; }
read -r _ service path <<<"$line"
for said in 'tray: no StatusNotifier watcher on the bus: an XEmbed icon until one appears' \
  'tray: a StatusNotifier watcher appeared: the icon moves to it'; do
  grep -q "$said" "$log" || { echo "FAIL: the log does not say '$said'"; exit 1; }
done
until_within 10 no_xembed_icon || { echo "FAIL: the XEmbed icon stayed: $(xembed_icons)"; exit 1; }
title=$(gdbus call --session --dest "$service" --object-path "$path" \
  --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Title)
[[ $title == *"Tumbleby"* ]] || { echo "FAIL: the item's title is $title"; exit 1; }
echo "watcher started $((started - launched)) s after the program; the item moved within $((SECONDS - started)) s: $service $path, XEmbed icon gone"

# The watcher goes (a panel restart): back to the XEmbed tray.
kill "$watcher_pid"
e2e_wait_line "$log" 'tray: the StatusNotifier watcher is gone: the icon moves to the XEmbed tray' 15 \
  || { echo "FAIL: the program did not see the watcher go"; tail -n 20 "$log"; exit 1; }
until_within 20 has_xembed_icon || { echo "FAIL: no XEmbed icon after the watcher went"; exit 1; }
echo "watcher gone: XEmbed icon $(xembed_icons) again"
kill -0 "$app_pid" || { echo "FAIL: the program ended"; exit 1; }
if grep -E 'CRITICAL|WARNING' "$log"; then echo "FAIL: GTK complained"; exit 1; fi
echo "PASS"
