# The desktop session end-to-end tests run in; source it, then call e2e_session_start.
#
#   source "$(dirname "$0")/session.sh"
#   e2e_session_start            # Xvfb (RGBA), D-Bus, openbox, xcompmgr, keyring, dunst, trayer
#   e2e_spawn NAME command ...   # a process of the test, ended by pid with the session
#   e2e_wait_line FILE PATTERN [SECONDS]
#
# Everything runs below a fresh temporary HOME ($E2E_DIR). Every process is ended by its
# process id when the script exits, in reverse order of start; nothing is found by name.

set -euo pipefail

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tumbleby-e2e.XXXXXX")
E2E_PIDS=()
E2E_KEYRING_PASSWORD="tumbleby-e2e"

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }

# Every process below PID, children first found.
e2e_descendants() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null || true); do
    echo "$child"
    e2e_descendants "$child"
  done
}

e2e_session_stop() {
  local status=$?
  local i pid
  # The program's web processes end a moment after it (up to 2 s), writing their shader cache
  # under the session's HOME on the way out: the files go only once they are gone too.
  local below=()
  for pid in "${E2E_PIDS[@]}"; do below+=($(e2e_descendants "$pid")); done
  for (( i=${#E2E_PIDS[@]}-1; i>=0; i-- )); do
    kill "${E2E_PIDS[i]}" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  # A web process whose program had already ended (a check that stops the program itself) is
  # below no process of the session's any more: it is found by the session's HOME.
  local orphans
  orphans=$(grep -l -s -z -x "HOME=$HOME" /proc/[0-9]*/environ | sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' || true)
  for pid in "${below[@]}" $orphans; do
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
    timeout 10 tail --pid="$pid" -f /dev/null 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
  done
  if [ "$status" -eq 0 ] && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_DIR"
  else
    e2e_log "session files kept in $E2E_DIR"
  fi
  exit "$status"
}
trap e2e_session_stop EXIT
trap 'exit 130' INT TERM

# e2e_spawn NAME command...: starts a process with its output in $E2E_DIR/NAME.out/.err.
e2e_spawn() {
  local name=$1
  shift
  "$@" >"$E2E_DIR/$name.out" 2>"$E2E_DIR/$name.err" &
  E2E_PIDS+=("$!")
  E2E_LAST_PID=$!
}

# e2e_wait_line FILE PATTERN [SECONDS]: waits until a line of FILE matches PATTERN (grep -E),
# at most SECONDS (30). Event-driven: follows the file as it grows.
e2e_wait_line() {
  local file=$1 pattern=$2 limit=${3:-30}
  local fd tail_pid found=1
  touch "$file"
  exec {fd}< <(exec timeout "$limit" tail -n +1 -F "$file" 2>/dev/null)
  tail_pid=$!
  if grep -E -m1 -q -- "$pattern" <&"$fd"; then found=0; fi
  kill "$tail_pid" 2>/dev/null || true
  exec {fd}<&-
  return $found
}

# e2e_program_data [SETTINGS]: the real program's data folder below the session's HOME, set in
# $data: not a first run (no welcome, no library opened by the start-up), with SETTINGS as its
# settings.json when given.
e2e_program_data() {
  data="$XDG_DATA_HOME/app.tumbleby.desktop"
  mkdir -p "$data"
  [ $# -eq 0 ] || printf '%s' "$1" >"$data/settings.json"
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$data/install.json"
}

# e2e_library_xid [SECONDS]: the library window once the window manager has taken it over, at
# most SECONDS (20). The program's tray icon bears the same name ("Tumbleby") where an XEmbed
# tray holds it, and which of the two a search lists first varies from run to run; the tray's
# icon is no window of the manager's.
e2e_library_xid() {
  local deadline=$((SECONDS + ${1:-20})) id
  timeout "${1:-20}" xdotool search --sync --name '^Tumbleby$' >/dev/null || return 1
  while :; do
    for id in $(xdotool search --name '^Tumbleby$' 2>/dev/null); do
      if xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; then echo "$id"; return 0; fi
    done
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

e2e_session_start() {
  export HOME="$E2E_DIR/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  export XDG_RUNTIME_DIR="$E2E_DIR/run"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export GDK_BACKEND=x11 NO_AT_BRIDGE=1

  # Xvfb picks a free display and writes its number once it accepts connections.
  mkfifo "$E2E_DIR/displayfd"
  Xvfb -displayfd 5 -screen 0 "${E2E_SCREEN:-1280x800x24}" +extension Composite +extension RANDR \
    -nolisten tcp -noreset 5>"$E2E_DIR/displayfd" 2>"$E2E_DIR/xvfb.err" &
  E2E_PIDS+=("$!")
  local number
  if ! read -r -t 20 number <"$E2E_DIR/displayfd"; then
    e2e_log "Xvfb did not start"; cat "$E2E_DIR/xvfb.err" >&2; return 1
  fi
  export DISPLAY=":$number"

  mkfifo "$E2E_DIR/dbus-address"
  dbus-daemon --session --nofork --print-address=5 5>"$E2E_DIR/dbus-address" 2>"$E2E_DIR/dbus.err" &
  E2E_PIDS+=("$!")
  local address
  if ! read -r -t 20 address <"$E2E_DIR/dbus-address"; then e2e_log "dbus-daemon did not start"; return 1; fi
  export DBUS_SESSION_BUS_ADDRESS="$address"

  # openbox runs its start-up command once it manages the screen.
  mkfifo "$E2E_DIR/openbox-ready"
  e2e_spawn openbox openbox --sm-disable --startup "sh -c 'echo ready > \"$E2E_DIR/openbox-ready\"'"
  local ready
  if ! read -r -t 20 ready <"$E2E_DIR/openbox-ready"; then e2e_log "openbox did not start"; return 1; fi
  # E2E_COMPOSITOR=none: a session without a compositing manager.
  [ "${E2E_COMPOSITOR:-xcompmgr}" = none ] || e2e_spawn xcompmgr xcompmgr
  # gnome-keyring reads the unlock password on stdin; --foreground keeps its process id.
  printf '%s' "$E2E_KEYRING_PASSWORD" >"$E2E_DIR/keyring-password"
  gnome-keyring-daemon --foreground --unlock --components=secrets <"$E2E_DIR/keyring-password" \
    >"$E2E_DIR/keyring.out" 2>"$E2E_DIR/keyring.err" &
  E2E_PIDS+=("$!")
  e2e_spawn dunst dunst
  e2e_spawn trayer trayer --edge top --align right --widthtype request --height 24 --SetDockType true
  e2e_log "session on $DISPLAY in $E2E_DIR"
}

# e2e_wait_pixel IMAGE X Y RGB [SECONDS]: takes screenshots of the root window into IMAGE
# until the pixel at X,Y is RGB ("255,0,0"), at most SECONDS (20): the compositing manager
# puts a page's frame on the screen a little after the page drew it.
e2e_wait_pixel() {
  local image=$1 x=$2 y=$3 wanted=$4 limit=${5:-20}
  local deadline=$((SECONDS + limit))
  while :; do
    import -window root "$image"
    [ "$(e2e_pixel "$image" "$x" "$y")" = "$wanted" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && return 1
  done
}

# The pixel of a screenshot at X,Y as "R,G,B".
e2e_pixel() {
  local image=$1 x=$2 y=$3
  convert "$image" -crop "1x1+$x+$y" -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -n1
}
