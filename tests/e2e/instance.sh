#!/usr/bin/env bash
# A second launch forwards its arguments to the first instance and ends, on the session bus
# and, with no bus, through the socket in $XDG_RUNTIME_DIR.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start

check() {
    local label=$1
    start_probe first "$probe" instance
    expect_line "$first_fd" "primary"
    start_probe second "$probe" instance "tumbleby://add/my-pal" "with space"
    expect_line "$second_fd" "forwarded"
    expect_line "$first_fd" "second-launch \[$probe\] \[tumbleby://add/my-pal\] \[with space\] cwd=*"
    kill "$first_pid"
    echo "instance ($label): second launch forwarded"
}

check "session bus"
DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" check "socket"
