#!/usr/bin/env bash
# The account token through gnome-keyring across restarts: account.json never holds it, the
# keyring entry holds {"userId":…,"token":…}, a restart restores it, a sign-out removes it;
# without a Secret Service the token is not written anywhere.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
e2e_session_start
gdbus wait --session --timeout 20 org.freedesktop.secrets
data="$XDG_DATA_HOME/app.tumbleby.desktop"

# run ARGS...: the probe's output, one line per fact, shown as it is checked.
run() {
  local got
  got=$("$@" 2>>"$E2E_DIR/probe.err")
  printf '  saw: %s\n' "$got" >&2
  printf '%s\n' "$got"
}

out=$(run "$probe" sign-in "$data")
[[ $out == $'sign-in stored\nsecret {"userId":"u1","token":"e2e-token"}' ]]
grep -q '"token": null' "$data/account.json"
! grep -q 'e2e-token' "$data/account.json"
[[ $(run "$probe" start "$data") == "token e2e-token" ]]
[[ $(run "$probe" sign-out "$data") == "sign-out stored" ]]
[[ $(run "$probe" start "$data") == "token none" ]]

# Without a Secret Service: nothing restored, and the token is written nowhere.
[[ $(run "$probe" sign-in "$data") == sign-in\ stored* ]]
[[ $(DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" run "$probe" start "$data") == "token none" ]]
rm -rf "$data"
[[ $(DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" run "$probe" sign-in "$data") == "sign-in kept in memory" ]]
! grep -rq 'e2e-token' "$data"
echo "store keyring: token only in the keyring, restored at restart, removed at sign-out"
