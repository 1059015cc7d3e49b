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
  # Not a first run, and nothing placed: the library opens with its home view.
  e2e_program_data "$settings"
  printf '{"mode":"edit","allPaused":false,"overlays":[]}' >"$data/overlays.json"
  shots="$E2E_DIR/shots"
  mkdir -p "$shots"
  start_probe app "$program"
  expect_line "$app_fd" "*] library window created" 60 || fail "no library window"
  library=$(e2e_library_xid 30) || fail "the library window was never shown"
}

click() {
  local at
  at=$("$control" "$app_pid" "$@") || fail "no control '$1' on the page"
  read -r cx cy <<<"$at"
  xdotool mousemove "$cx" "$cy" click 1
}
