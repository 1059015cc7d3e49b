#!/usr/bin/env bash
# The tray icon as a StatusNotifierItem: with a watcher on the bus it registers there (not in
# the XEmbed tray that also runs), reports that the host gives no clicks or tooltips, and an
# entry clicked through its exported menu reaches the hook.
set -euo pipefail
probe=$1
watcher=$2
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

start_probe watcher "$watcher" "Open Tumbleby"
expect_line "$watcher_fd" "watcher ready"
start_probe tray "$probe" tray
expect_line "$tray_fd" "tray host=StatusNotifierItem click=no tooltip=no"
expect_line "$watcher_fd" "item *"
expect_line "$watcher_fd" "clicked Open Tumbleby"
expect_line "$tray_fd" "menu tray|open"
echo "tray (StatusNotifierItem): registered and menu choice seen"
