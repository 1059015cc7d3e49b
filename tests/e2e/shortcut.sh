#!/usr/bin/env bash
# A global shortcut pressed with xdotool reaches the handler as a press and a release; the
# same combination held by another program and an unknown key fail with their texts; after
# the registrations change, the old combination no longer triggers and is free for others.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

start_probe first "$probe" shortcut "CommandOrControl+Alt+K" "CommandOrControl+Alt+J"
expect_line "$first_fd" "registered CommandOrControl+Alt+K"
start_probe second "$probe" shortcut "Ctrl+Alt+K"
expect_line "$second_fd" "register failed: the key combination is taken by another program"
start_probe third "$probe" shortcut "Ctrl+Alt+Nope"
expect_line "$third_fd" "register failed: unknown key \`Nope\`"

xdotool key ctrl+alt+k
expect_line "$first_fd" "pressed CommandOrControl+Alt+K"
expect_line "$first_fd" "released CommandOrControl+Alt+K"
expect_line "$first_fd" "switched CommandOrControl+Alt+J"

# The old combination reaches nobody now; the next line the program prints is the new one's.
xdotool key ctrl+alt+k
xdotool key ctrl+alt+j
expect_line "$first_fd" "*"
[ "$line" = "pressed CommandOrControl+Alt+J" ] || { echo "FAIL: after the change: $line" >&2; exit 1; }
expect_line "$first_fd" "released CommandOrControl+Alt+J"

start_probe fourth "$probe" shortcut "Ctrl+Alt+K"
expect_line "$fourth_fd" "registered Ctrl+Alt+K"
echo "shortcut: press and release seen, refusals told, old combination released"
