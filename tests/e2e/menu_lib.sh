# Shared steps of the checks that run the real program with still characters and open a
# character's context menu.
#   source "$(dirname "$0")/menu_lib.sh"; e2e_session_start; menu_data; ...
source "$(dirname "${BASH_SOURCE[0]}")/stage_lib.sh"

# menu_data: the data directory of a returning user (the library window stays closed) with
# English menus and no weather stage; MENU_DATA is its path and MENU_DISPLAY the first
# display's id.
menu_data() {
  MENU_DATA="$XDG_DATA_HOME/app.tumbleby.desktop"
  mkdir -p "$MENU_DATA"
  MENU_DISPLAY="display-$(stage_display_number "$(xrandr --listmonitors | awk 'NR==2 {print $2}' | tr -d '+*')")"
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$MENU_DATA/install.json"
  printf '{"locale":"en","weather":"off","themeRev":1}' >"$MENU_DATA/settings.json"
}

# menu_character ID SLUG NAME X Y: a built-in character standing still at (X, Y) in a 180-point
# box on the first display; the start-up refresh fills in its definition from the catalogue.
menu_character() {
  printf '{"id":"%s","source":{"assetId":"seed:%s","slug":"%s","name":"%s","assetType":"character","origin":"builtin","character":{"states":{}},"width":100,"height":100},"displayId":"%s","x":%d,"y":%d,"size":180,"opacity":1,"speed":1,"mirror":false,"paused":false,"clickThrough":false,"locked":false,"alwaysOnTop":true,"petMode":false,"createdAt":"2026-01-01T00:00:00.000+00:00"}' \
    "$1" "$2" "$2" "$3" "$MENU_DISPLAY" "$4" "$5"
}

# menu_start PROGRAM OVERLAYS...: the program in edit mode with these characters, its debug
# log on; waits for the top stage. Sets APP_PID, APP_ERR and STAGE_X/STAGE_Y (the stage's
# top-left corner on the screen).
menu_start() {
  local program=$1
  shift
  local joined
  joined=$(IFS=,; echo "$*")
  printf '{"mode":"edit","allPaused":false,"overlays":[%s]}' "$joined" >"$MENU_DATA/overlays.json"
  export TUMBLEBY_DEBUG_LOG=
  e2e_spawn app "$program"
  APP_PID=$E2E_LAST_PID
  APP_ERR="$E2E_DIR/app.err"
  e2e_wait_line "$APP_ERR" '\] stage stage-0-top created' 30 || { echo "FAIL: no stage window"; cat "$APP_ERR"; return 1; }
  read -r STAGE_X STAGE_Y <<<"$(sed -n 's/.*stage stage-0-top created on .* at PhysRect { x: \(-*[0-9]*\), y: \(-*[0-9]*\),.*/\1 \2/p' "$APP_ERR" | head -n1)"
}

# menu_popups: the program's visible popup menu windows, the outermost first.
menu_popups() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU; then echo "$w"; fi
  done
}

# menu_wait_popups N: waits until N popup menus are open; prints the last one's window.
menu_wait_popups() {
  local wanted=$1 deadline=$((SECONDS + 20)) found
  while :; do
    found=$(menu_popups)
    if [ -n "$found" ] && [ "$(wc -l <<<"$found")" -ge "$wanted" ]; then tail -n1 <<<"$found"; return 0; fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}

# menu_open_at X Y: moves the pointer onto a character at X,Y, waits until the stage takes the
# mouse there and opens the context menu with a secondary click; prints the menu's window.
menu_open_at() {
  xdotool mousemove "$1" "$2"
  # Over the character the stage takes the mouse once the page has reported its region: the
  # cursor loop decides (its log line), then the window's input region changes, after which
  # the X server no longer finds the root window under the pointer.
  e2e_wait_line "$APP_ERR" 'stage-0-top: ignore_cursor_events=false' 20 || { echo "FAIL: the stage did not take the mouse" >&2; return 1; }
  local root deadline=$((SECONDS + 10))
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  until [ "$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')" != "$((root))" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: the pointer never reached the stage window" >&2; return 1; }
  done
  xdotool click 3
  menu_wait_popups 1 || { echo "FAIL: no context menu" >&2; return 1; }
}
