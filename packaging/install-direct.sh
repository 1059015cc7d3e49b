#!/usr/bin/env bash
# Installs a release archive for the current user, the way the program updates itself:
#   $XDG_DATA_HOME/tumbleby/versions/<version>/   the unpacked release (bin/, share/)
#   $XDG_DATA_HOME/tumbleby/current               a link to it, switched by one rename
#   ~/.local/bin/tumbleby                         the stable launcher: a link through current
# then registers the desktop entry (with the launcher in its Exec line) and the icon.
#   install-direct.sh ARCHIVE          (tumbleby-<version>-linux-<arch>.tar.gz)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
archive=$(realpath "$1")
name=$(basename "$archive")
[[ $name =~ ^tumbleby-([0-9]+\.[0-9]+\.[0-9]+)-linux-[A-Za-z0-9_]+\.tar\.gz$ ]] ||
    { echo "install-direct.sh: $name is not a release archive name" >&2; exit 1; }
version=${BASH_REMATCH[1]}

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
root="$data_home/tumbleby"
bin_home="$HOME/.local/bin"
umask 022
mkdir -p "$data_home" "$bin_home"
mkdir -p -m 0700 "$root"
mkdir -p -m 0700 "$root/versions"
chmod go-w "$root" "$root/versions"

incoming=$(mktemp -d "$root/versions/.incoming-XXXXXX")
trap 'rm -rf "$incoming"' EXIT
tar -xzf "$archive" -C "$incoming" --no-same-owner --no-same-permissions "tumbleby-$version"
[ -x "$incoming/tumbleby-$version/bin/tumbleby" ] || { echo "install-direct.sh: no bin/tumbleby in $name" >&2; exit 1; }
rm -rf "$root/versions/$version"
mv "$incoming/tumbleby-$version" "$root/versions/$version"
ln -s "versions/$version" "$root/.current-next"
mv -T "$root/.current-next" "$root/current"
ln -sfn "$root/current/bin/tumbleby" "$bin_home/tumbleby"

icons="$data_home/icons/hicolor/scalable/apps"
mkdir -p "$icons"
cp "$root/current/share/icons/hicolor/scalable/apps/app.tumbleby.desktop.svg" "$icons/"
"$here/scripts/install-desktop-entry.sh" "$bin_home/tumbleby"
echo "installed Tumbleby $version in $root/versions/$version; start it with $bin_home/tumbleby"
