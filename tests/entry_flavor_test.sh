#!/usr/bin/env bash
# --flavor answers "direct\n" and touches nothing; look-alikes are not recognised.
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
unset DISPLAY WAYLAND_DISPLAY

out=$("$program" --x --flavor tumbleby://add/a | od -An -c | tr -s ' ')
[ "$out" = " d i r e c t \n" ] || { echo "FAIL: --flavor printed '$out'"; exit 1; }
bytes=$("$program" tumbleby://add/a --flavor | wc -c)
[ "$bytes" -eq 7 ] || { echo "FAIL: $bytes bytes"; exit 1; }
[ -z "$(ls -A "$home")" ] || { echo "FAIL: --flavor created files: $(ls -A "$home")"; exit 1; }

for look_alike in --Flavor --flavor=1 -flavor; do
  if "$program" "$look_alike" 2>/dev/null | grep -q '^direct$'; then
    echo "FAIL: $look_alike was taken for --flavor"; exit 1
  fi
done
echo "flavor: ok"
