#!/usr/bin/env bash
# Installs every Debian and npm package Tumbleby needs to build, run and test.
# Idempotent: packages already present are left alone, and npm ci runs only when the
# lock file changed since the last install.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# One package a line; '#' starts a comment.
packages=$(sed -e 's/#.*//' "$here/scripts/debian-packages.txt" | tr -s ' \n' '\n' | sed '/^$/d')

missing=()
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "deps: installing ${#missing[@]} Debian packages"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "deps: node and npm are required (Node 20)" >&2
  exit 1
fi

stamp="$here/web/node_modules/.tumbleby-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$here/web/package-lock.json" "$stamp"; then
  (cd "$here/web" && npm ci --no-audit --no-fund)
  cp "$here/web/package-lock.json" "$stamp"
fi
