# Shared steps of the stage checks: the session, a data directory with characters, the probe.
#   source "$(dirname "$0")/stage_lib.sh"; stage_start PROBE OVERLAYS_JSON [probe args...]
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# stage_overlay ID TOP PET [DISPLAY]: one placed character at (100, 100) in a 120-point box, on
# the first display unless a display id is given (stage_start fills in the first display's
# id); STAGE_PAUSED=true makes it hold still.
stage_overlay() {
  local id=$1 top=$2 pet=$3 display=${4:-DISPLAY}
  printf '{"id":"%s","source":{"assetId":"seed:cat","slug":"cat","name":"Cat","assetType":"character","origin":"builtin","character":{"behaviors":[{"type":"gravity"}]},"width":100,"height":100},"displayId":"%s","x":100,"y":100,"size":120,"opacity":1,"speed":1,"mirror":false,"paused":%s,"clickThrough":false,"locked":false,"alwaysOnTop":%s,"petMode":%s,"createdAt":"2026-01-01T00:00:00.000+00:00"}' \
    "$id" "$display" "${STAGE_PAUSED:-false}" "$top" "$pet"
}

# stage_two_monitors WIDTH HEIGHT: the session's screen (two WIDTH×HEIGHT side by side) made
# two monitors, "left" (the primary) and "right", at 96 dots an inch.
stage_two_monitors() {
  local w=$1 h=$2 mm_w mm_h
  mm_w=$(( (w * 254 + 480) / 960 )) mm_h=$(( (h * 254 + 480) / 960 ))
  xrandr --setmonitor left "$w/${mm_w}x$h/$mm_h+0+0" screen
  xrandr --setmonitor right "$w/${mm_w}x$h/$mm_h+$w+0" none
}

# stage_display_number MONITOR: the number of the display id "display-N" of a monitor: the
# FNV-1a hash of its name.
stage_display_number() {
  python3 -c 'import sys
h=2166136261
for b in sys.argv[1].encode(): h=((h^b)*16777619)&0xffffffff
print(h)' "$1"
}

# stage_start PROBE OVERLAYS [ARGS...]: starts the probe with these characters; waits for READY.
stage_start() {
  local probe=$1 overlays=$2
  shift 2
  mkdir -p "$E2E_DIR/data"
  local number
  number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
  # Not a first run, so the library window stays closed and covers no xterm.
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$E2E_DIR/data/install.json"
  # No weather unless asked: only the characters' own stages exist.
  printf '{"weather":"%s"}' "${STAGE_WEATHER:-off}" >"$E2E_DIR/data/settings.json"
  printf '{"mode":"edit","allPaused":false,"overlays":[%s]}' "${overlays//DISPLAY/display-$number}" >"$E2E_DIR/data/overlays.json"
  e2e_spawn probe "$probe" --data "$E2E_DIR/data" "$@"
  PROBE_PID=$E2E_LAST_PID
  e2e_wait_line "$E2E_DIR/probe.out" '^READY' 30 || { cat "$E2E_DIR/probe.err" >&2; return 1; }
}

# stage_xids: the X windows of the stage windows, in the order they were made.
stage_xids() { timeout 20 xdotool search --sync --name '^Tumbleby Stage$'; }

# stage_managed_xids COUNT: waits until COUNT stage windows exist and the window manager has
# taken each over (its WM_STATE); prints them. The program's windows reach the X server, and
# then the window manager, a moment after the program made them: before that a window may
# lack the state the manager keeps in its properties, or not exist yet.
stage_managed_xids() {
  local wanted=$1 deadline=$((SECONDS + 20)) ids id managed
  while :; do
    ids=$(xdotool search --name '^Tumbleby Stage$' 2>/dev/null || true)
    managed=0
    for id in $ids; do
      if xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; then managed=$((managed + 1)); fi
    done
    if [ "$managed" -ge "$wanted" ]; then echo "$ids"; return 0; fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

# stage_origin LABEL: "X Y" of the stage's top-left corner, from the probe's log.
stage_origin() {
  sed -n "s/.*stage $1 created on .* at PhysRect { x: \(-*[0-9]*\), y: \(-*[0-9]*\),.*/\1 \2/p" "$E2E_DIR/probe.err" | head -n1
}

# stage_no_line FILE PATTERN SECONDS: no new line of FILE matches PATTERN within SECONDS.
stage_no_line() {
  local lines
  lines=$(wc -l <"$1")
  ! timeout "$3" tail -n +$((lines + 1)) -F "$1" 2>/dev/null | grep -E -m1 -q -- "$2"
}

# stage_xterm NAME GEOMETRY: an xterm of the test; prints its window id.
stage_xterm() {
  e2e_spawn "$1" xterm -geometry "$2" -title "$1"
  timeout 20 xdotool search --sync --onlyvisible --pid "$E2E_LAST_PID" | head -n1
}

# stage_new_line FILE MARK PATTERN SECONDS: waits for a line of FILE matching PATTERN after its
# first MARK lines (take MARK with `wc -l <FILE` before the step that should write it).
stage_new_line() {
  local fd tail_pid found=1
  touch "$1"
  exec {fd}< <(exec timeout "$4" tail -n +$(($2 + 1)) -F "$1" 2>/dev/null)
  tail_pid=$!
  if grep -E -m1 -q -- "$3" <&"$fd"; then found=0; fi
  kill "$tail_pid" 2>/dev/null || true
  exec {fd}<&-
  return $found
}

# stage_pointer_on WINDOW: whether the X server gives the pointer, where it stands, to WINDOW (it
# picks the window by the input shapes); the window found may be the frame around WINDOW.
stage_pointer_on() {
  local found
  found=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  [ "$found" = "$1" ] || xwininfo -tree -id "$found" 2>/dev/null | grep -qi "$(printf '0x%x' "$1") "
}

# stage_wait_pointer_on WINDOW yes|no SECONDS: waits until the pointer's window is (or is not)
# WINDOW: the input shape that the program asked for is then in force in the X server.
stage_wait_pointer_on() {
  local window=$1 wanted=$2 deadline=$((SECONDS + $3))
  while :; do
    if stage_pointer_on "$window"; then [ "$wanted" = yes ] && return 0; else [ "$wanted" = no ] && return 0; fi
    [ "$SECONDS" -ge "$deadline" ] && return 1
  done
}

# stage_program_data SETTINGS: the real program's data directory below the session's HOME, with
# these settings, not a first run, and one placed character that holds still on the top stage
# of the first display, at the top left; sets $data.
stage_program_data() {
  e2e_program_data "$1"
  local number
  number=$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")
  printf '{"mode":"edit","allPaused":false,"overlays":[%s]}' "$(STAGE_PAUSED=true stage_overlay still true false "display-$number")" \
    >"$data/overlays.json"
}
