#!/usr/bin/env bash
# The tray icon in an XEmbed tray (trayer): it is embedded, clicks arrive with button and
# state, a right click opens its menu and the chosen item's id reaches the menu hook.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

icon="$E2E_DIR/icon.png"
convert -size 24x24 xc:orange "$icon"
# A GTK critical ends the probe, so the checks below see it.
start_probe tray env G_DEBUG=fatal-criticals PROBE_ICON="$icon" "$probe" tray
expect_line "$tray_fd" "tray host=XEmbed click=yes tooltip=yes"
expect_line "$tray_fd" "embedded *"
read -r _ x y <<<"$line"

xdotool mousemove "$x" "$y" click 1
expect_line "$tray_fd" "click left down"
expect_line "$tray_fd" "click left up"

xdotool click 3
# The open menu holds the pointer, so the release goes to the menu.
expect_line "$tray_fd" "click right down"
xdotool key Down Return
expect_line "$tray_fd" "menu tray|open"
echo "tray (XEmbed): embedded, clicks and menu choice seen"
