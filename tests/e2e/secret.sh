#!/usr/bin/env bash
# A secret stored, read back and deleted through gnome-keyring; a missing entry is told apart
# from a failure (no Secret Service on the bus).
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start
# Ready once the keyring owns its name (the bus would otherwise start another, locked one).
gdbus wait --session --timeout 20 org.freedesktop.secrets

start_probe secret "$probe" secret app.tumbleby.desktop account-token:e2e
expect_line "$secret_fd" "read no-entry"
expect_line "$secret_fd" "set ok"
expect_line "$secret_fd" 'read found {"userId":"u1","token":"s3cr3t"}'
expect_line "$secret_fd" "delete removed"
expect_line "$secret_fd" "delete no-entry"
expect_line "$secret_fd" "read no-entry"

start_probe broken env DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" "$probe" secret app.tumbleby.desktop account-token:e2e
expect_line "$broken_fd" "read failed: *"
echo "secret: stored, read, deleted; no-entry and failure told apart"
