#!/usr/bin/env bash
# The run command's install step puts the program's icons where the desktop entry and the tray
# look them up: the icon the entry names in every size and as SVG, and both tray icons.
#   icon_install.sh REPO
set -euo pipefail
repo=$1

home=$(mktemp -d /tmp/tumbleby-icons-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_DATA_DIRS="$home/none" XDG_CONFIG_DIRS="$home/none"
mkdir -p "$XDG_CONFIG_HOME"
printf '#!/bin/sh\n' >"$home/tumbleby"
chmod +x "$home/tumbleby"

"$repo/scripts/install-desktop-entry.sh" "$home/tumbleby" >/dev/null
icon=$(sed -n 's/^Icon=//p' "$XDG_DATA_HOME/applications/app.tumbleby.desktop.desktop")
[ -n "$icon" ] || { echo "FAIL: the desktop entry names no icon" >&2; exit 1; }
hicolor="$XDG_DATA_HOME/icons/hicolor"

# expect_icon NAME SIZE...: a PNG of each size, in its size's folder, and a scalable SVG.
expect_icon() {
    local name=$1 size file got
    shift
    for size in "$@"; do
        file="$hicolor/${size}x${size}/apps/$name.png"
        [ -f "$file" ] || { echo "FAIL: no $file" >&2; exit 1; }
        got=$(identify -format '%wx%h' "$file")
        [ "$got" = "${size}x${size}" ] || { echo "FAIL: $file is $got" >&2; exit 1; }
    done
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$hicolor/scalable/apps/$name.svg" || { echo "FAIL: no scalable $name" >&2; exit 1; }
}
expect_icon "$icon" 16 22 24 32 48 64 128 256
expect_icon "$icon-tray-dark" 16 22 24 32 48
expect_icon "$icon-tray-light" 16 22 24 32 48
echo "icons: $icon in 8 sizes and as SVG, both tray icons, under $hicolor"
