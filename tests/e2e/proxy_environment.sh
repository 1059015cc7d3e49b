#!/usr/bin/env bash
# The real program behind the proxy its environment names (https_proxy): its start-up request
# for the flags goes to its own API host through the proxy (a CONNECT proxy on loopback that
# tunnels to the fake web service), and with that host in no_proxy it does not use the proxy.
# Started with --autostart and nothing placed, so no window opens and every tunnel the proxy
# sees is the native client's.
#   proxy_environment.sh TEST_BUILD_PROGRAM
set -euo pipefail
program=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

"$source_dir/tools/fake-service/make-test-ca.sh" "$E2E_DIR/ca"
start_probe service node "$source_dir/tools/fake-service/server.js" \
  --cert "$E2E_DIR/ca/server.pem" --key "$E2E_DIR/ca/server-key.pem" --listeners 1
expect_line "$service_fd" "fake-service listening *"
port=${line##* }
proxy_log="$E2E_DIR/proxy.log"
touch "$proxy_log"
start_probe proxy node "$source_dir/tools/fake-service/proxy.js" --log "$proxy_log" --to "$port"
expect_line "$proxy_fd" "fake-proxy listening *"
proxy_port=${line##* }
# flags_requests: how many flags requests the fake service saw.
flags_requests() {
  python3 - "$E2E_DIR/ca/ca.pem" "$port" <<'PY'
import http.client, json, ssl, sys
ca, port = sys.argv[1:]
connection = http.client.HTTPSConnection("127.0.0.1", int(port), context=ssl.create_default_context(cafile=ca))
connection.request("GET", "/__fake/requests?path=/api/v1/flags")
print(len(json.loads(connection.getresponse().read())))
PY
}

e2e_program_data '{"locale": "en", "themeRev": 1}'
# The test client reaches only loopback: the API host stands for 127.0.0.1 here.
export TUMBLEBY_TEST_CA_FILE="$E2E_DIR/ca/ca.pem" TUMBLEBY_TEST_RESOLVE="api.tumbleby.app:443:127.0.0.1"

# start NAME NO_PROXY: the program behind the proxy; waits for its word on the flags.
start() {
  e2e_spawn "$1" env https_proxy="http://127.0.0.1:$proxy_port" no_proxy="$2" "$program" --autostart
  app=$E2E_LAST_PID
  e2e_wait_line "$E2E_DIR/$1.err" '\] flags' 60 || { echo "FAIL: no flags refresh"; cat "$E2E_DIR/$1.err"; exit 1; }
}
stop() {
  kill -TERM "$app"
  e2e_wait_line "$E2E_DIR/$1.err" '\] bye' 20 || { echo "FAIL: no bye"; exit 1; }
  wait "$app" || true
}

start through ""
grep -q 'flags: API unreachable' "$E2E_DIR/through.err" && { echo "FAIL: the flags did not come through the proxy"; exit 1; }
[ "$(flags_requests)" = 1 ] || { echo "FAIL: the service saw $(flags_requests) flags requests"; exit 1; }
grep -qx "api.tumbleby.app:443" "$proxy_log" || { echo "FAIL: the proxy saw: $(cat "$proxy_log")"; exit 1; }
stop through
echo "through the proxy: $(sort -u "$proxy_log" | tr '\n' ' ')and the service answered the flags"

: >"$proxy_log"
start direct "api.tumbleby.app"
stop direct
[ ! -s "$proxy_log" ] || { echo "FAIL: a host in no_proxy went through the proxy: $(cat "$proxy_log")"; exit 1; }
[ "$(flags_requests)" = 1 ] || { echo "FAIL: a flags request reached the service past no_proxy"; exit 1; }
echo "no_proxy: the API host was not asked through the proxy"
if grep -h 'runtime error' "$E2E_DIR"/through.err "$E2E_DIR"/direct.err; then echo "FAIL: a sanitizer complained"; exit 1; fi
echo "PASS"
