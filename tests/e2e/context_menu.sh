#!/usr/bin/env bash
# A context menu pops up at the pointer; a disabled title and a separator are skipped, and
# the chosen item's id reaches the menu hook.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

xdotool mousemove 400 300
start_probe menu "$probe" context-menu
expect_line "$menu_fd" "context menu shown"
xdotool key Down Down Return
expect_line "$menu_fd" "menu ov|7|remove"
echo "context menu: shown and choice seen"
