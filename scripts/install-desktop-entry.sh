#!/usr/bin/env bash
# Registers a built program for the user as the handler of "tumbleby:" links: installs
# packaging/app.tumbleby.desktop.desktop into $XDG_DATA_HOME/applications with its Exec line
# pointing at PROGRAM, and the program's icons (the application icon the entry names and the
# tray icons) into $XDG_DATA_HOME/icons/hicolor, then refreshes the desktop's caches where the
# tools exist.
#   install-desktop-entry.sh PROGRAM
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# Links are kept: a per-user install names its stable launcher, which an update re-points.
program=$(realpath -s "$1")
entry_name=app.tumbleby.desktop.desktop
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor"

# One Exec argument by the Desktop Entry rules: quoted when it holds a reserved character,
# with " ` $ \ escaped inside the quotes, % doubled; then every backslash doubled, as the
# value of a string key.
quote_exec_argument() {
    local argument=${1//%/%%}
    if [[ $argument =~ [[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`] ]]; then
        argument=${argument//\\/\\\\}
        argument=${argument//\"/\\\"}
        argument=${argument//\`/\\\`}
        argument=${argument//\$/\\\$}
        argument="\"$argument\""
    fi
    printf '%s' "${argument//\\/\\\\}"
}

mkdir -p "$applications"
exec_line="Exec=$(quote_exec_argument "$program") %u"
temporary=$(mktemp "$applications/.$entry_name.XXXXXX")
while IFS= read -r text; do
    if [[ $text == Exec=* ]]; then printf '%s\n' "$exec_line"; else printf '%s\n' "$text"; fi
done <"$here/packaging/$entry_name" >"$temporary"
mv "$temporary" "$applications/$entry_name"

mkdir -p "$icons"
cp -R "$here/packaging/icons/hicolor/." "$icons/"
# A user's hicolor folder holds no theme index (the system's is read), so a cache is built only
# where one exists; without a cache GTK reads the folders themselves.
if [ -e "$icons/index.theme" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
    gtk-update-icon-cache -q -f -t "$icons" || true
fi

if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$applications" || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default "$entry_name" x-scheme-handler/tumbleby || true
elif command -v gio >/dev/null 2>&1; then
    gio mime x-scheme-handler/tumbleby "$entry_name" >/dev/null || true
fi
echo "deep links: $applications/$entry_name handles tumbleby: links"
echo "icons: $icons"
