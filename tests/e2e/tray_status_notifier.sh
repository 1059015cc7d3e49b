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
expect_line "$watcher_fd" "item *" || { show_lines "$tray_fd" tray; exit 1; }
expect_line "$watcher_fd" "clicked Open Tumbleby"
# The watcher clicks as soon as the item registers, which can be before the probe has said
# which host it found: the two lines come in either order.
wanted=("tray host=StatusNotifierItem click=no tooltip=no" "menu tray|open")
deadline=$((SECONDS + 15))
while ((${#wanted[@]} > 0 && SECONDS < deadline)); do
  IFS= read -r -t "$((deadline - SECONDS))" -u "$tray_fd" line || break
  echo "  saw: $line"
  for i in "${!wanted[@]}"; do
    [ "$line" = "${wanted[i]}" ] && unset 'wanted[i]'
  done
done
((${#wanted[@]} == 0)) || { echo "FAIL: not seen: ${wanted[*]}" >&2; exit 1; }
echo "tray (StatusNotifierItem): registered and menu choice seen"
