#!/usr/bin/env bash
# Installs every Debian and npm package Tumbleby needs to build, run and test.
# Idempotent: packages already present are left alone, and npm ci runs only when the
# lock file changed since the last install.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)

# One package a line; '#' starts a comment.
packages=$(sed -e 's/#.*//' "$here/scripts/debian-packages.txt" | tr -s ' \n' '\n' | sed '/^$/d')
# Node and npm from Debian unless the machine has both already: another build of Node (which
# brings its own npm) conflicts with Debian's npm.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages="$packages nodejs npm"
fi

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

# The page tools (vite, rolldown, Playwright) need a newer Node than some distributions ship
# (Debian 12 has 18). There the pinned Node and npm of scripts/node-runtime/ are installed from
# the npm registry into build/node and come first on PATH for every page step; the system's
# Node is left alone. CMake finds them there too (cmake/node.cmake).
minimum=$(cat "$here/scripts/node-runtime/minimum-version")
runtime="$here/build/node"
version_at_least() { [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n 1)" = "$2" ]; }
system_node=$(command -v node || true)
if [ -z "$system_node" ] || ! command -v npm >/dev/null 2>&1; then
  echo "deps: node and npm are still missing after installing Debian's nodejs and npm" >&2
  exit 1
fi
if version_at_least "$("$system_node" --version | sed 's/^v//')" "$minimum"; then
  rm -rf "$runtime"
else
  if [ ! -x "$runtime/node_modules/.bin/node" ] ||
     ! cmp -s "$here/scripts/node-runtime/package-lock.json" "$runtime/package-lock.json"; then
    echo "deps: the system's Node is older than $minimum: installing the pinned one into build/node"
    rm -rf "$runtime"
    mkdir -p "$runtime"
    cp "$here/scripts/node-runtime/package.json" "$here/scripts/node-runtime/package-lock.json" "$runtime/"
    # Installed with the system's npm; the lock file's checksums vouch for what arrives.
    (cd "$runtime" && npm ci --no-audit --no-fund --ignore-scripts)
  fi
  export PATH="$runtime/node_modules/.bin:$PATH"
  # The official Node binary trusts only its own copy of the certificate authorities; Debian's
  # Node trusts the system's, which may hold a local one (a proxy's, a company's).
  if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
  fi
fi

# The stamp keeps the lock file and the Node it was installed with: packages with native parts
# (rolldown's binding) install only what fits the running Node.
stamp="$here/web/node_modules/.tumbleby-lock"
wanted=$( (node --version; cat "$here/web/package-lock.json") )
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  (cd "$here/web" && npm ci --no-audit --no-fund)
  printf '%s\n' "$wanted" >"$stamp"
fi
