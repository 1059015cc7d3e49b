#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb (display chosen by the server), a D-Bus
# session bus, openbox, xcompmgr, dunst and an unlocked gnome-keyring, with HOME and the XDG
# folders in a temporary directory. Every process started here is ended by its process id.
#   services_session.sh [--no-tray] COMMAND ARGS...
# Also starts trayer (an XEmbed tray) unless --no-tray is given.
set -euo pipefail

with_tray=1
if [ "${1:-}" = "--no-tray" ]; then with_tray=0; shift; fi

session=$(mktemp -d /tmp/tumbleby-e2e-XXXXXX)
pids=()
cleanup() {
    local status=$?
    for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$session"
    exit "$status"
}
trap cleanup EXIT

export HOME="$session/home"
export XDG_RUNTIME_DIR="$session/run"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
export GDK_BACKEND=x11 NO_AT_BRIDGE=1

# The server writes its display number to the pipe once it accepts clients.
mkfifo "$session/displayfd"
Xvfb -displayfd 5 -screen 0 1280x800x24 +extension Composite +extension RANDR -nolisten tcp \
    5>"$session/displayfd" >"$session/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <"$session/displayfd" || { echo "session: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"

# The bus prints its address once it accepts connections.
mkfifo "$session/bus-address"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" --print-address=6 \
    6>"$session/bus-address" >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 address <"$session/bus-address" || { echo "session: dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$address"

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
xcompmgr >/dev/null 2>&1 &
pids+=($!)
dunst >"$session/dunst.log" 2>&1 &
pids+=($!)
printf 'tumbleby-e2e' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$session/keyring.log" 2>&1 &
pids+=($!)
if [ "$with_tray" = 1 ]; then
    trayer --edge top --align right --widthtype request --height 32 --SetDockType true --transparent false \
        >/dev/null 2>&1 &
    pids+=($!)
fi

# Ready once they own their names on the bus (otherwise the bus would start other copies).
gdbus wait --session --timeout 20 org.freedesktop.Notifications
gdbus wait --session --timeout 20 org.freedesktop.secrets

export E2E_SESSION_DIR="$session"
"$@"
