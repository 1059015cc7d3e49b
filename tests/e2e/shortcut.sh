#!/usr/bin/env bash
# A global shortcut pressed with xdotool reaches the handler as a press and a release; the
# same combination held by another program and an unknown key fail with their texts.
set -euo pipefail
probe=$1
. "$(dirname "$0")/services_lib.sh"

start_probe first "$probe" shortcut "CommandOrControl+Alt+K"
expect_line "$first_fd" "registered CommandOrControl+Alt+K"
xdotool key ctrl+alt+k
expect_line "$first_fd" "pressed"
expect_line "$first_fd" "released"

start_probe second "$probe" shortcut "Ctrl+Alt+K"
expect_line "$second_fd" "register failed: the key combination is taken by another program"
start_probe third "$probe" shortcut "Ctrl+Alt+Nope"
expect_line "$third_fd" "register failed: unknown key \`Nope\`"
echo "shortcut: press and release seen, refusals told"
