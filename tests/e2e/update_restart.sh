#!/usr/bin/env bash
# The program updates itself for real: the test build is installed per user as 0.3.16 from a
# release archive; the fake web service offers the same build as 0.3.17, signed with a key
# pair made here. install_update (called as the library window would) reports its progress,
# switches the install and restarts the process, which comes back as 0.3.17 with its stores.
# Then a SIGTERM while 0.3.18 downloads: it is installed, and the program ends without starting it.
#   update_restart.sh TEST_BUILD_PROGRAM UPDATE_SIGN BUILD_DIR
set -euo pipefail
program=$(realpath "$1")
signer=$(realpath "$2")
build=$(realpath "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

# expect_lines FD SECONDS GLOB...: reads lines until each glob has matched one, in any order
# (the calls of TUMBLEBY_TEST_INVOKE answer in whatever order they finish). The line that
# matched the first glob is left in $first.
expect_lines() {
    local fd=$1 deadline=$((SECONDS + $2)) pending=("${@:3}") left i
    first=
    while ((${#pending[@]})) && ((SECONDS < deadline)); do
        IFS= read -r -t "$((deadline - SECONDS))" -u "$fd" line || break
        echo "  saw: ${line:0:200}"
        left=()
        for i in "${pending[@]}"; do
            # shellcheck disable=SC2053
            if [[ $line == $i ]]; then [[ $i == "$3" ]] && first=$line; else left+=("$i"); fi
        done
        pending=("${left[@]}")
    done
    ((${#pending[@]} == 0)) || { echo "FAIL: no line matching ${pending[*]}" >&2; return 1; }
}

arch=$(uname -m)
keys="$E2E_DIR/keys" release="$E2E_DIR/release"
mkdir -p "$keys"
pubkey=$("$signer" keygen "$keys")
for version in 0.3.16 0.3.17 0.3.18; do
    "$source_dir/scripts/make-release.sh" --build "$build" --key "$keys/update.key" --out "$release" \
        --url-base https://files.tumbleby.test --program "$program" --version "$version" >/dev/null
done
"$source_dir/packaging/install-direct.sh" "$release/tumbleby-0.3.16-linux-$arch.tar.gz" >/dev/null
root="$XDG_DATA_HOME/tumbleby"
launcher="$HOME/.local/bin/tumbleby"
[ "$(readlink "$root/current")" = versions/0.3.16 ] || { echo "FAIL: 0.3.16 is not current" >&2; exit 1; }
grep -q "^Exec=$launcher %u" "$XDG_DATA_HOME/applications/app.tumbleby.desktop.desktop" ||
    { echo "FAIL: the desktop entry does not start the launcher" >&2; exit 1; }

"$source_dir/tools/fake-service/make-test-ca.sh" "$E2E_DIR/ca"
start_probe service node "$source_dir/tools/fake-service/server.js" \
    --cert "$E2E_DIR/ca/server.pem" --key "$E2E_DIR/ca/server-key.pem" --listeners 1
expect_line "$service_fd" "fake-service listening *"
port=${line##* }
# offer FROM TO [HOLD]: the service answers the check of FROM with the release TO; with HOLD
# its archive's download is held until /__fake/release.
offer() {
    python3 - "$E2E_DIR/ca/ca.pem" "$port" "$release/manifest-$2.json" "$release/tumbleby-$2-linux-$arch.tar.gz" \
        "$arch" "$1" "$2" "${3:-}" <<'PY'
import http.client, json, ssl, sys
ca, port, manifest_path, archive, arch, old, new, hold = sys.argv[1:]
manifest = json.load(open(manifest_path))
# The archive is published on the fake service's port.
manifest["url"] = manifest["url"].replace("https://files.tumbleby.test/", f"https://files.tumbleby.test:{port}/files/")
routes = [
    {"path": f"/api/v1/updates/linux-{arch}/{old}", "body": manifest},
    {"path": f"/api/v1/updates/linux-{arch}/{new}", "status": 204},
    {"pathPrefix": "/files/", "bodyFile": archive, "hold": hold == "hold", "holdMs": 60000},
]
connection = http.client.HTTPSConnection("127.0.0.1", int(port), context=ssl.create_default_context(cafile=ca))
connection.request("DELETE", "/__fake/routes")
assert connection.getresponse().read() is not None
connection.request("POST", "/__fake/routes", json.dumps(routes), {"content-type": "application/json"})
assert connection.getresponse().status == 200
PY
}
# fake GET|POST PATH: one call of the fake service's own interface; prints its answer.
fake() {
    curl -sf --cacert "$E2E_DIR/ca/ca.pem" -X "$1" "https://127.0.0.1:$port$2"
}
offer 0.3.16 0.3.17

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
printf '{"locale": "en", "themeRev": 1, "windowWalking": false}' >"$data/settings.json"

export TUMBLEBY_TEST_CA_FILE="$E2E_DIR/ca/ca.pem"
export TUMBLEBY_TEST_RESOLVE="api.tumbleby.test:$port:127.0.0.1,files.tumbleby.test:$port:127.0.0.1"
export TUMBLEBY_TEST_UPDATE_BASE="https://api.tumbleby.test:$port"
export TUMBLEBY_TEST_UPDATER_PUBKEY="$pubkey"
export TUMBLEBY_TEST_INVOKE="get_state install_update"
start_probe app "$launcher"
expect_lines "$app_fd" 30 '*test reply get_state ok:*"appVersion":"0.3.16"*' '*update available: 0.3.17'
install_id=$(sed -n 's/.*"installId":"\([^"]*\)".*/\1/p' <<<"$first")
expect_line "$app_fd" '*test event tumbleby://update *"progress":0.0*'
expect_line "$app_fd" '*test event tumbleby://update *"progress":100.0*' 30
expect_line "$app_fd" '*update installed, restarting'
expect_line "$app_fd" "*restarting as $root/current/bin/tumbleby"
echo "installed with progress from 0 to 100 and restarting"

expect_lines "$app_fd" 30 '*test reply get_state ok:*"appVersion":"0.3.17"*' \
    '*test reply install_update failed: No update available'
line=$first
[[ $line == *"\"installId\":\"$install_id\""* && $line == *'"windowWalking":false'* ]] ||
    { echo "FAIL: the restarted program lost its install id or settings" >&2; exit 1; }
[ "$(readlink "$root/current")" = versions/0.3.17 ] || { echo "FAIL: current is $(readlink "$root/current")" >&2; exit 1; }
echo "restarted as 0.3.17 from $(readlink "$root/current")"

kill -TERM "$app_pid"
expect_line "$app_fd" "*] bye"
wait "$app_pid" && status=0 || status=$?
[ "$status" = 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
grep -q '"launches": 2' "$data/install.json" || { echo "FAIL: $(cat "$data/install.json")" >&2; exit 1; }
grep -q "\"installId\": \"$install_id\"" "$data/install.json" || { echo "FAIL: the install id changed" >&2; exit 1; }
grep -q '"windowWalking": false' "$data/settings.json" || { echo "FAIL: the settings changed" >&2; exit 1; }
echo "stores intact: the same install id, a second launch, the settings as they were"

# A stop asked for while an update installs (a logout) is honoured: the new version is
# installed, but the program ends instead of starting it.
offer 0.3.17 0.3.18 hold
start_probe stopped "$launcher"
expect_lines "$stopped_fd" 30 '*test reply get_state ok:*"appVersion":"0.3.17"*' '*update available: 0.3.18'
fake GET "/__fake/wait?path=/files/tumbleby-0.3.18-linux-$arch.tar.gz&count=1" >/dev/null
kill -TERM "$stopped_pid"
expect_line "$stopped_fd" "*] bye"
fake POST /__fake/release >/dev/null
expect_line "$stopped_fd" '*update installed; not restarting, the program was asked to stop' 30
wait "$stopped_pid" && status=0 || status=$?
[ "$status" = 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
while IFS= read -r -u "$stopped_fd" line; do
    echo "  saw: $line"
    [[ $line != *"restarting as"* ]] || { echo "FAIL: restarted after SIGTERM" >&2; exit 1; }
done
[ "$(readlink "$root/current")" = versions/0.3.18 ] || { echo "FAIL: current is $(readlink "$root/current")" >&2; exit 1; }
echo "SIGTERM during the install: 0.3.18 installed, not started, exit status 0"
