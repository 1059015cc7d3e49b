# The real program with its library window open, for the checks that use that window; sourced
# after session.sh and services_lib.sh, once the session runs.
#
#   library_start PROGRAM SETTINGS_JSON   # not a first run, nothing placed; the library opens
#   click NAME [ROLE]                     # clicks the page control of that name once it shows
#   fail TEXT                             # a screenshot, what the program said, and out
#
# Sets data (the program's data folder), shots (screenshots), library (the window), app_pid and
# app_fd. The page's controls are found over the accessibility bus (page_control.py).

control="$(dirname "${BASH_SOURCE[0]}")/page_control.py"
# The page's controls are read over the accessibility bus, which the session bus starts.
export NO_AT_BRIDGE=0

fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null || true
  show_lines "$app_fd" app >&2
  exit 1
}

library_start() {
  local program=$1 settings=$2
  data="$XDG_DATA_HOME/app.tumbleby.desktop"
  mkdir -p "$data"
  printf '%s' "$settings" >"$data/settings.json"
  # Not a first run, and nothing placed: the library opens with its home view.
  printf '{"installId":"3f6c1d2e-8a4b-4c5d-9e6f-0a1b2c3d4e5f","firstRunAt":"2026-01-01T00:00:00.000+00:00","tipsShown":true,"launches":3}' \
    >"$data/install.json"
  printf '{"mode":"edit","allPaused":false,"overlays":[]}' >"$data/overlays.json"
  shots="$E2E_DIR/shots"
  mkdir -p "$shots"
  start_probe app "$program"
  expect_line "$app_fd" "*] library window created" 60 || fail "no library window"
  library=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tumbleby$' | head -n1)
}

click() {
  local at
  at=$("$control" "$app_pid" "$@") || fail "no control '$1' on the page"
  read -r cx cy <<<"$at"
  xdotool mousemove "$cx" "$cy" click 1
}
