#!/usr/bin/env bash
# The real program on a private desktop session that says it is XFCE: its cache pruner asks
# xfconf (started by the session bus) for the desktop picture and spares that file, however
# old, while it trims a cache grown past 300 MiB.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data/cache"
printf '{"locale": "en", "themeRev": 1}' >"$data/settings.json"
# Not the first run and started at login: no library window opens.
printf '{"installId": "7c1e1d1e-5b8a-4c1f-9d1e-2f6b5a4c3d2e", "firstRunAt": "2026-01-01T00:00:00.000Z", "tipsShown": true, "launches": 3}' \
  >"$data/install.json"
# 400 MiB of month-old files; the desktop shows the older one, which would go first otherwise.
truncate -s 200M "$data/cache/shown.jpg" "$data/cache/unused.jpg"
touch -d '50 days ago' "$data/cache/shown.jpg"
touch -d '40 days ago' "$data/cache/unused.jpg"
xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorVirtual1/workspace0/last-image -n -t string \
  -s "$data/cache/shown.jpg"

export XDG_CURRENT_DESKTOP=XFCE
start_probe app "$program" --autostart
expect_line "$app_fd" "*] distribution: direct" 30
# The pruner waits 45 s after start.
expect_line "$app_fd" "*] cache prune: deleted 1 file(s), 200 MB" 90
[ -f "$data/cache/shown.jpg" ] || { echo "FAIL: the picture on the desktop was deleted" >&2; exit 1; }
[ ! -e "$data/cache/unused.jpg" ] || { echo "FAIL: the unused file stayed" >&2; exit 1; }
kill -TERM "$app_pid"
expect_line "$app_fd" "*] bye"
echo "PASS: the picture on the desktop stayed, the unused file went"
