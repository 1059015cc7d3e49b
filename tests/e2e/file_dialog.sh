#!/usr/bin/env bash
# The open-file dialog: a typed path comes back as an absolute path, and a cancelled dialog
# answers with no path.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

# The dialog is found as soon as it is mapped, which can be before the window manager manages
# it (a busy machine): activating it then fails and the keys go elsewhere. Ask until it is the
# active window, boundedly.
activate() {
  local window=$1 deadline=$((SECONDS + 15))
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the dialog never became active" >&2; return 1; }
    xdotool windowactivate --sync "$window" 2>/dev/null || true
  done
}

media="$E2E_DIR/media"
mkdir -p "$media"
convert -size 8x8 xc:blue "$media/Cat Photo.PNG"

start_probe pick "$probe" file-dialog single
expect_line "$pick_fd" "dialog asked"
# Each probe's own dialog: the first one's window may linger a moment after it answered.
dialog=$(timeout 15 xdotool search --sync --limit 1 --onlyvisible --pid "$pick_pid" --name "^Add Media$")
activate "$dialog"
xdotool key ctrl+l
xdotool type "$media/Cat Photo.PNG"
press_until "$pick_fd" "picked 1 \[$media/Cat Photo.PNG\]" Return
# The first probe's windows are gone once it has ended: a search never walks into a window
# that vanishes under it (xdotool stops on BadWindow).
timeout 15 tail --pid="$pick_pid" -f /dev/null || { echo "FAIL: the first probe did not end" >&2; exit 1; }

start_probe cancel "$probe" file-dialog multiple
expect_line "$cancel_fd" "dialog asked"
dialog=$(timeout 15 xdotool search --sync --limit 1 --onlyvisible --pid "$cancel_pid" --name "^Add Media$")
activate "$dialog"
press_until "$cancel_fd" "picked 0" Escape
echo "file dialog: chosen path and cancel seen"
