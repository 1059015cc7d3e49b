#!/usr/bin/env bash
# The real program behind the proxy its environment names (https_proxy): its start-up requests
# to the web service (the fake one) go through the proxy (a CONNECT proxy on loopback), and a
# host named in no_proxy is reached directly.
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
start_probe proxy node "$source_dir/tools/fake-service/proxy.js" --log "$proxy_log"
expect_line "$proxy_fd" "fake-proxy listening *"
proxy_port=${line##* }
# requests PATH: how many requests for PATH the fake service saw.
requests() {
  python3 - "$E2E_DIR/ca/ca.pem" "$port" "$1" <<'PY'
import http.client, json, ssl, sys
ca, port, path = sys.argv[1:]
connection = http.client.HTTPSConnection("127.0.0.1", int(port), context=ssl.create_default_context(cafile=ca))
connection.request("GET", "/__fake/requests?path=" + path)
print(len(json.loads(connection.getresponse().read())))
PY
}

data="$XDG_DATA_HOME/app.tumbleby.desktop"
mkdir -p "$data"
printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
  >"$data/install.json"
export TUMBLEBY_TEST_CA_FILE="$E2E_DIR/ca/ca.pem"
export TUMBLEBY_TEST_RESOLVE="api.tumbleby.test:$port:127.0.0.1,other.tumbleby.test:$port:127.0.0.1"

# run BASE_NAME NO_PROXY: one start of the program with the API base on that name; waits until
# the fake service has seen its flags request, then ends it.
run() {
  printf '{"locale": "en", "themeRev": 1, "apiBaseUrl": "https://%s.tumbleby.test:%s"}' "$1" "$port" >"$data/settings.json"
  local before
  before=$(requests /api/v1/flags)
  e2e_spawn "app-$1" env https_proxy="http://127.0.0.1:$proxy_port" no_proxy="$2" "$program"
  local app=$E2E_LAST_PID deadline=$((SECONDS + 30))
  until [ "$(requests /api/v1/flags)" -gt "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no flags request from the program"; cat "$E2E_DIR/app-$1.err"; exit 1; }
    e2e_wait_line "$E2E_DIR/app-$1.err" 'flags' 1 || true
  done
  kill -TERM "$app"
  wait "$app" || true
}

run api "other.tumbleby.test"
grep -qx "api.tumbleby.test:$port" "$proxy_log" || { echo "FAIL: the proxy saw no tunnel to the API: $(cat "$proxy_log" 2>/dev/null)"; exit 1; }
echo "through the proxy: $(sort -u "$proxy_log" | tr '\n' ' ')"
run other "other.tumbleby.test"
if grep -q "^other.tumbleby.test:" "$proxy_log"; then echo "FAIL: a host in no_proxy went through the proxy"; exit 1; fi
echo "no_proxy: other.tumbleby.test reached directly"
echo "PASS"
