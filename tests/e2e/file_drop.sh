#!/usr/bin/env bash
# A file dragged from another program onto a web view: enter, over and a drop with the
# absolute path reach the handler, and the view does not navigate to the file.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

file="$E2E_DIR/My Pal #1.gif"
convert -size 8x8 xc:green "$file"

start_probe target "$probe" drop-target
expect_line "$target_fd" "loaded about:blank" 60
expect_line "$target_fd" "target *"
read -r _ tx ty <<<"$line"
start_probe source "$probe" drag-source "$file"
expect_line "$source_fd" "source *"
read -r _ sx sy <<<"$line"

xdotool mousemove "$sx" "$sy" mousedown 1
# GTK starts the drag once the pointer moved past its threshold.
moved=0
for step in 10 20 30 40 50; do
    xdotool mousemove "$((sx + step))" "$sy"
    if IFS= read -r -t 1 -u "$source_fd" line && [[ $line == "drag begin" ]]; then moved=1; break; fi
done
[ "$moved" = 1 ] || { echo "FAIL: the drag did not start" >&2; exit 1; }
xdotool mousemove "$tx" "$ty"
expect_line "$target_fd" "drop-event enter"
xdotool mousemove "$((tx + 5))" "$((ty + 5))"
expect_line "$target_fd" "drop-event over"
xdotool mouseup 1
expect_line "$target_fd" "drop-event drop \[$file\]"
# Up to the page's answer, nothing may have asked the view to navigate.
while IFS= read -r -t 15 -u "$target_fd" line; do
    echo "  saw: $line"
    [[ $line == navigation* ]] && { echo "FAIL: the view navigated: $line" >&2; exit 1; }
    [[ $line == location* ]] && break
done
[ "$line" = "location about:blank" ] || { echo "FAIL: the page is at '$line'" >&2; exit 1; }
echo "file drop: enter, over, drop with the path; no navigation"
