#!/usr/bin/env bash
# The real program on a private desktop session (session.sh): the list of a drop-down field in the
# library window, which GTK draws in the program whatever the page's colours are, follows the
# library's theme. The desktop here prefers dark (GTK's settings.ini): the dark theme opens a dark
# list, the light theme a light one against the desktop's wish, and the system theme the
# desktop's dark again, with the page itself dark too. The theme changes while the program runs,
# from the settings view; the list's background and the page's are read off screenshots.
#   library_theme.sh PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start
source "$(dirname "$0")/library_lib.sh"
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-application-prefer-dark-theme=true\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
library_start "$program" '{"locale": "en", "theme": "dark", "themeRev": 1, "weather": "off", "onboardingDone": true}'

# brightness R,G,B: 0 (black) to 255 (white).
brightness() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  echo $(((r * 299 + g * 587 + b * 114) / 1000))
}
# highlighted R,G,B: a clear blue.
highlighted() {
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ "$b" -gt $((r + 60)) ]
}
# The program's visible window that is neither the library nor its tray icon: the open list, as
# "X Y WIDTH HEIGHT".
open_list() {
  local window geometry
  for window in $(xdotool search --onlyvisible --class Tumbleby 2>/dev/null); do
    [ "$window" != "$library" ] || continue
    geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || continue
    local X Y WIDTH HEIGHT
    eval "$geometry"
    if [ "$HEIGHT" -gt 40 ]; then
      echo "$X $Y $WIDTH $HEIGHT"
      return 0
    fi
  done
  return 1
}
# list_brightness SHOT: opens the sort field's list in the Discover view, prints the brightness of
# the list's background (its last row, right of the text) once the list is on the screen, and
# closes it again.
list_brightness() {
  click "Discover"
  local box x y w h
  # WebKitGTK 2.54 names a drop-down by its label alone, earlier releases add the choice shown.
  box=$("$control" --box "$app_pid" "Sort by Trending|Sort by" "combo box") || fail "no sort field"
  read -r x y w h <<<"$box"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  local deadline=$((SECONDS + 15)) list=""
  until list=$(open_list); do
    [ "$SECONDS" -lt "$deadline" ] || fail "the field's list never opened"
    xdotool sleep 0.1
  done
  read -r x y w h <<<"$list"
  # The compositing manager shows the list a moment after it is mapped: wait for the chosen
  # row's highlight, blue in every theme, in its first row.
  local px=$((x + w - 6)) shown=""
  deadline=$((SECONDS + 15))
  until import -window root "$shots/$1.png" && shown=$(e2e_pixel "$shots/$1.png" "$px" $((y + 10))) && highlighted "$shown"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the list never showed its chosen row at $px,$((y + 10)) (saw $shown)"
  done
  local py=$((y + h - 10))
  brightness "$(e2e_pixel "$shots/$1.png" "$px" "$py")"
  # Closed as a person does, by choosing the row already chosen (WebKitGTK 2.54's list does not
  # take Escape sent this way).
  xdotool mousemove "$px" $((y + 10)) click 1
  deadline=$((SECONDS + 15))
  while open_list >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the field's list never closed"
    xdotool sleep 0.1
  done
}
# page_brightness SHOT: the page's own background at the right end of the Discover view's title
# (the text is at its left).
page_brightness() {
  click "Discover"
  local x y w h
  read -r x y w h <<<"$("$control" --box "$app_pid" "Discover" "heading")" || fail "no Discover title"
  import -window root "$shots/page-$1.png"
  brightness "$(e2e_pixel "$shots/page-$1.png" $((x + w - 10)) $((y + h / 2)))"
}
# set_theme LABEL VALUE: chooses the theme in the settings view and waits until it is stored.
set_theme() {
  click "Settings"
  click "$1" "radio button"
  e2e_wait_line "$data/settings.json" "\"theme\": \"$2\"" 15 || fail "the theme $2 was not stored"
}

check() {  # check THEME LIST_WANTED PAGE_WANTED: dark or light each
  local page list
  page=$(page_brightness "$1")
  list=$(list_brightness "list-$1")
  echo "theme $1: page brightness $page, list brightness $list"
  for part in "page $page $3" "list $list $2"; do
    read -r what value wanted <<<"$part"
    if [ "$wanted" = dark ] && [ "$value" -ge 100 ]; then fail "theme $1: the $what is not dark ($value)"; fi
    if [ "$wanted" = light ] && [ "$value" -le 180 ]; then fail "theme $1: the $what is not light ($value)"; fi
  done
}

check dark dark dark
set_theme "Light" light
check light light light
set_theme "System" system
check system dark dark
echo "drop-down lists follow the theme: dark, light, and the desktop's dark for system ($shots)"
