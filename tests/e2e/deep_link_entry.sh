#!/usr/bin/env bash
# The run command's install step registers the program, even in a folder whose name needs
# quoting, as the user's handler of "tumbleby:" links, and opening such a link starts it
# with the link as its argument.
set -euo pipefail
repo=$1
recorder=$2

home=$(mktemp -d /tmp/tumbleby-deeplink-XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_DATA_DIRS="$home/none" XDG_CONFIG_DIRS="$home/none"
mkdir -p "$XDG_CONFIG_HOME"

# A stand-in program in an awkward folder: it records its arguments into the FIFO.
program_dir="$home/My \$Apps (\"x\")"
mkdir -p "$program_dir"
mkfifo "$home/opened"
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$recorder" "$home/opened" >"$program_dir/tumbleby"
chmod +x "$program_dir/tumbleby"

"$repo/scripts/install-desktop-entry.sh" "$program_dir/tumbleby"
entry="$XDG_DATA_HOME/applications/app.tumbleby.desktop.desktop"
grep -q '^MimeType=x-scheme-handler/tumbleby;$' "$entry" || { echo "FAIL: no scheme in $entry" >&2; exit 1; }
answer=$(gio mime x-scheme-handler/tumbleby)
handler=${answer%%$'\n'*}
[[ $handler == *app.tumbleby.desktop.desktop* ]] || { echo "FAIL: default handler is: $handler" >&2; exit 1; }

exec {fifo}<>"$home/opened"
gio open "tumbleby://add/my-pal"
IFS= read -r -d '' -t 15 -u "$fifo" got || { echo "FAIL: the program was not started" >&2; exit 1; }
[ "$got" = "tumbleby://add/my-pal" ] || { echo "FAIL: started with '$got'" >&2; exit 1; }
echo "deep link entry: installed, default handler, started with the link"
