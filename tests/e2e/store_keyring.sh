#!/usr/bin/env bash
# The account token through gnome-keyring across restarts: account.json does not hold it, the
# keyring entry holds {"userId":…,"token":…}, a restart restores it, a sign-out removes it;
# without a Secret Service the token stays in account.json (mode 0600) until a start that has
# one moves it into the keyring.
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

# Without a Secret Service: the keyring's token is not restored; a new sign-in stays in
# account.json, readable by the user alone, and survives a restart.
no_bus="unix:path=$E2E_DIR/no-bus"
[[ $(run "$probe" sign-in "$data") == sign-in\ stored* ]]
[[ $(DBUS_SESSION_BUS_ADDRESS="$no_bus" run "$probe" start "$data") == "token none" ]]
rm -rf "$data"
[[ $(DBUS_SESSION_BUS_ADDRESS="$no_bus" run "$probe" sign-in "$data") == "sign-in kept in account.json" ]]
grep -q '"token": "e2e-token"' "$data/account.json"
[[ $(stat -c %a "$data/account.json") == 600 ]]
[[ $(DBUS_SESSION_BUS_ADDRESS="$no_bus" run "$probe" start "$data") == "token e2e-token" ]]
# The first start with a Secret Service moves the token out of the file.
[[ $(run "$probe" start "$data") == "token e2e-token" ]]
grep -q '"token": null' "$data/account.json"
! grep -q 'e2e-token' "$data/account.json"
[[ $(run "$probe" start "$data") == "token e2e-token" ]]
echo "store keyring: token in the keyring, restored at restart, removed at sign-out; without one in account.json (0600) until one answers"
