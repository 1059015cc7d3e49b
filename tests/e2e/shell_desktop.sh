#!/usr/bin/env bash
# The real program on a private desktop session (session.sh): it starts, its tray icon
# registers with the StatusNotifier host (a watcher the test plays), the library window opens,
# and choosing "Quit Tumbleby" in the tray menu ends it with status 0 after "bye". A second
# start ends the same way on SIGTERM, as at a desktop logout.
set -euo pipefail
program=$1
watcher=$2
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
# English menu texts; the theme already migrated.
printf '{"locale": "en", "themeRev": 1}' >"$data/settings.json"

start_probe watcher "$watcher"
expect_line "$watcher_fd" "watcher ready"

start_probe app "$program"
expect_line "$watcher_fd" "item *"
read -r _ service path <<<"$line"
expect_line "$app_fd" "*] library window created" 30
xdotool search --sync --name '^Tumbleby$' >/dev/null

# Play the tray host: find the menu entry by its label and click it over dbusmenu.
menu=$(gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu | grep -o "/[A-Za-z0-9_/]*")
layout=$(gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
id=$(grep -oE "\(([0-9]+), \{[^}]*'label': <'Quit Tumbleby'>" <<<"$layout" | grep -oE '^\([0-9]+' | tr -d '(')
[ -n "$id" ] || { echo "FAIL: no Quit entry in $layout" >&2; exit 1; }
gdbus call --session --dest "$service" --object-path "$menu" --method com.canonical.dbusmenu.Event \
    "$id" clicked '<0>' 0 >/dev/null
expect_line "$app_fd" "*] menu action tray|quit"
expect_line "$app_fd" "*] bye"
wait "$app_pid" && status=0 || status=$?
[ "$status" = 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
grep -q '"launches": 1' "$data/install.json"
echo "quit from the tray: status 0 after bye"

start_probe again "$program"
expect_line "$again_fd" "*] distribution: direct" 30
kill -TERM "$again_pid"
expect_line "$again_fd" "*] bye"
wait "$again_pid" && status=0 || status=$?
[ "$status" = 0 ] || { echo "FAIL: exit status $status after SIGTERM" >&2; exit 1; }
grep -q '"launches": 2' "$data/install.json"
echo "SIGTERM: status 0 after bye"
