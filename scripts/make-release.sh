#!/usr/bin/env bash
# Makes a signed release from a build folder: the install tree (cmake --install, stripped) in
# one folder tumbleby-<version>, packed as tumbleby-<version>-linux-<arch>.tar.gz, its minisign
# signature (.minisig, made with update-sign) and the update service's answer for it
# (manifest-<version>.json: version, notes, url, signature).
#   make-release.sh --build DIR --key SECRET_KEY --out DIR --url-base URL [--notes TEXT]
#                   [--program FILE --version VERSION]
# URL is where the archive will be published (https), without the archive's name.
# --program and --version put another program and version in the archive: the test build,
# which reads its version from share/tumbleby/test-version, so one build can be two versions.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build= key= out= url_base= notes="" program= version=
while (($#)); do
    case $1 in
        --build) build=$2 ;;
        --key) key=$2 ;;
        --out) out=$2 ;;
        --url-base) url_base=$2 ;;
        --notes) notes=$2 ;;
        --program) program=$2 ;;
        --version) version=$2 ;;
        *) echo "make-release.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
[ -n "$build" ] && [ -n "$key" ] && [ -n "$out" ] && [ -n "$url_base" ] ||
    { echo "make-release.sh: --build, --key, --out and --url-base are needed" >&2; exit 2; }
[[ $url_base == https://* ]] || { echo "make-release.sh: the archive is published over https" >&2; exit 2; }
if [ -z "$version" ]; then
    version=$(sed -n 's/^ *"version": "\([0-9.]*\)".*/\1/p' "$here/config/app.json" | head -n 1)
fi
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-release.sh: bad version '$version'" >&2; exit 2; }

arch=$(uname -m)
folder="tumbleby-$version"
archive="$folder-linux-$arch.tar.gz"
mkdir -p "$out"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/$folder" --strip >/dev/null
if [ -n "$program" ]; then
    install -m 0755 "$program" "$stage/$folder/bin/tumbleby"
    strip "$stage/$folder/bin/tumbleby"
    mkdir -p "$stage/$folder/share/tumbleby"
    printf '%s\n' "$version" >"$stage/$folder/share/tumbleby/test-version"
fi
tar --format=ustar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 \
    -C "$stage" -cf - "$folder" | gzip -n -6 >"$out/$archive"

"$build/update-sign" sign "$key" "$out/$archive" "file:$archive version:$version"
signature=$(base64 -w0 <"$out/$archive.minisig")
python3 - "$out/manifest-$version.json" "$version" "$notes" "$url_base/$archive" "$signature" <<'PY'
import json, sys
path, version, notes, url, signature = sys.argv[1:]
with open(path, "w") as f:
    json.dump({"version": version, "notes": notes or None, "url": url, "signature": signature}, f)
PY
echo "$out/$archive"
