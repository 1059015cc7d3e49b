#!/usr/bin/env bash
# The tray icon without an image file of its own shows the program's installed tray icon (the
# one for light themes here: dark on the tray's light background), not a generic one; also
# when the program's own look is dark (the library's dark theme): the panel is the desktop's.
set -euo pipefail
probe=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

printf '#!/bin/sh\n' >"$E2E_DIR/tumbleby"
chmod +x "$E2E_DIR/tumbleby"
"$repo/scripts/install-desktop-entry.sh" "$E2E_DIR/tumbleby" >/dev/null
for scheme in "" dark; do
    start_probe tray env PROBE_ICON= PROBE_SCHEME="$scheme" "$probe" tray
    expect_line "$tray_fd" "embedded *"
    read -r _ x y <<<"$line"
    # The middle of the glyph, between its eyes, is solid: the dark tray colour of the glyph.
    e2e_wait_pixel "$E2E_DIR/tray.png" "$x" "$y" "43,35,64" || {
        echo "FAIL: the tray shows $(e2e_pixel "$E2E_DIR/tray.png" "$x" "$y") at $x,$y (program scheme '${scheme:-desktop}')" >&2
        exit 1
    }
    echo "tray icon: the installed light-theme icon is shown (program scheme '${scheme:-desktop}')"
    kill "$tray_pid"
    timeout 15 tail --pid="$tray_pid" -f /dev/null
done
