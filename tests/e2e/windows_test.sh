#!/usr/bin/env bash
# Windows changed from a worker thread: created, moved and sized in desktop points, retitled,
# hidden and destroyed; decorations, minimum size and focus hints as asked; the default icon.
#   windows_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start
mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" \
  --window "label=stage-0-normal;page=/acl.html;frame=0,0,300,200;undecorated;nofocus" \
  --window "label=stage-hidden;page=/acl.html;frame=0,300,100,100;undecorated" \
  --window "label=stage-doomed;page=/acl.html;frame=200,300,100,100;undecorated" \
  --window "label=library;page=/windows.html;size=500,400;min=400,300"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^LOG library \{"results"' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
grep -E '^(LOG library|DESTROYED|READY)' "$out"
python3 - "$out" <<'PY'
import json, sys
line = next(l for l in open(sys.argv[1]).read().splitlines() if l.startswith('LOG library {"results"'))
r = json.loads(line.split(" ", 2)[2])["results"]
want = {
    "create": {"exists": True},
    "duplicate": {"error": "a window labelled stage-9-top exists already"},
    "bad_label": {"error": "a window label holds only letters, digits, '-' and '_'"},
    "frame": {"exists": True}, "title": {"exists": True}, "hide": {"exists": True},
    "destroy": {"exists": False}, "gone": {"exists": False},
}
bad = {k: r.get(k) for k, v in want.items() if r.get(k) != v}
print("unexpected:", bad) if bad else None
sys.exit(1 if bad else 0)
PY
grep -q '^DESTROYED stage-doomed' "$out" || { echo "no destroyed event"; exit 1; }
if grep -q '^EXIT_REQUESTED' "$out"; then echo "an exit was asked while windows remain"; exit 1; fi

id_of() { sed -n "s/^READY $1 //p" "$out" | head -n1; }
e2e_wait_line "$out" '^READY stage-9-top' 30 || { echo "the created window did not load"; exit 1; }

# The window manager applies geometry a little later: look until it is there, boundedly.
geometry_is() {
  local id=$1 wanted=$2 deadline=$((SECONDS + 20)) info
  while :; do
    info=$(xwininfo -id "$id")
    got="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info"),$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info"),$(sed -n 's/.*Width: *//p' <<<"$info"),$(sed -n 's/.*Height: *//p' <<<"$info")"
    [ "$got" = "$wanted" ] && return 0
    [ "$SECONDS" -ge "$deadline" ] && { echo "geometry $got, wanted $wanted"; return 1; }
  done
}
geometry_is "$(id_of stage-0-normal)" "120,140,320,180" || exit 1
geometry_is "$(id_of stage-9-top)" "700,420,200,150" || exit 1
xprop -id "$(id_of library)" _NET_WM_NAME | grep -q '"Tumbleby library"' || { echo "title not set"; exit 1; }
# The program's own icon, compiled in, on every window without an installed theme entry.
xprop -id "$(id_of library)" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || { echo "no 32 x 32 window icon"; exit 1; }
xwininfo -id "$(id_of stage-hidden)" | grep -q 'Map State: IsUnMapped' || { echo "hidden window still mapped"; exit 1; }
xprop -id "$(id_of library)" WM_NORMAL_HINTS | grep -q 'minimum size: 400 by 300' || { echo "no minimum size"; exit 1; }
xprop -id "$(id_of stage-0-normal)" WM_HINTS | grep -q 'accepts input or input focus: False' || { echo "the no-focus window takes input focus"; exit 1; }
xprop -id "$(id_of stage-0-normal)" _MOTIF_WM_HINTS | grep -q '_MOTIF_WM_HINTS' || { echo "decorations not turned off"; exit 1; }

# Closing windows as the user does; the last one closed asks to exit without a code.
library=$(id_of library)
xdotool mousemove --window "$library" 50 50 click 1
e2e_wait_line "$out" '^DESTROYED stage-hidden' 20 || { echo "hidden window not destroyed"; exit 1; }
# delete_window WINDOW: what a close button sends (WM_DELETE_WINDOW). The no-focus window is an
# overlay of a dock's type, which the window manager offers no close for.
delete_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
from ctypes import c_char_p, c_int, c_long, c_ulong, c_void_p
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = c_void_p, [c_char_p]
x.XInternAtom.restype, x.XInternAtom.argtypes = c_ulong, [c_void_p, c_char_p, c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("window", c_ulong), ("message_type", c_ulong), ("format", c_int), ("l", c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", c_long * 24)]
x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, ctypes.POINTER(Event)]
x.XFlush.argtypes = [c_void_p]
display, window = x.XOpenDisplay(None), int(sys.argv[1], 0)
event = Event()
event.xclient.type, event.xclient.window, event.xclient.format = 33, window, 32  # ClientMessage
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x.XFlush(display)
PY
}
delete_window "$(id_of stage-0-normal)"
e2e_wait_line "$out" "^DESTROYED stage-0-normal" 20 || { echo "stage-0-normal not closed"; exit 1; }
wmctrl -i -c "$(id_of stage-9-top)"
e2e_wait_line "$out" "^DESTROYED stage-9-top" 20 || { echo "stage-9-top not closed"; exit 1; }
if grep -q '^EXIT_REQUESTED' "$out"; then echo "an exit was asked while the library remains"; exit 1; fi
wmctrl -i -c "$library"
e2e_wait_line "$out" '^EXIT 0' 20 || { echo "closing the last window did not end the program"; exit 1; }
grep -q '^EXIT_REQUESTED none' "$out" || { echo "the exit request carried a code"; exit 1; }
echo "PASS"
