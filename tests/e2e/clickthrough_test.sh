#!/usr/bin/env bash
# A transparent, click-through stage window over an xterm: clicks outside its input region
# reach the xterm, clicks inside reach the page, and the xterm shows through.
#   clickthrough_test.sh E2E_HOST PAGES_DIR
host=$1 pages=$2
source "$(dirname "$0")/session.sh"
e2e_session_start

# The xterm reports mouse presses (X10 mouse mode) and writes what it gets to a file.
clicks="$E2E_DIR/xterm-clicks"
e2e_spawn xterm xterm -geometry 80x24+0+0 -bg '#ff0000' -fg '#ff0000' -e sh -c \
  "printf '\033[?9h'; stty raw -echo; exec head -c 6 > '$clicks'"
xterm_pid=$E2E_LAST_PID
timeout 20 xdotool search --sync --onlyvisible --pid "$xterm_pid" >/dev/null

mkdir -p "$E2E_DIR/data"
e2e_spawn host "$host" --pages "$pages" --data "$E2E_DIR/data" --wait-compositor \
  --window "label=stage-0-normal;page=/click.html;frame=0,0,400,300;transparent;undecorated;above;sticky;skip;nofocus;input=rects:300,0,100,100"
out="$E2E_DIR/host.out"
e2e_wait_line "$out" '^READY stage-0-normal' 30 || { cat "$E2E_DIR/host.err"; exit 1; }
if grep -q NOT_COMPOSITED "$out"; then echo "no compositing manager"; exit 1; fi
xid=$(sed -n 's/^READY stage-0-normal //p' "$out")
echo "stage window $xid"

state=$(xprop -id "$xid" _NET_WM_STATE _NET_WM_DESKTOP)
echo "$state"
for wanted in _NET_WM_STATE_ABOVE _NET_WM_STATE_SKIP_TASKBAR _NET_WM_STATE_SKIP_PAGER "= 4294967295"; do
  grep -qi -- "$wanted" <<<"$state" || { echo "missing $wanted"; exit 1; }
done

e2e_wait_line "$out" '^LOG stage-0-normal \{"painted":true\}' 20 || { echo "the page did not paint"; cat "$E2E_DIR/host.err"; exit 1; }

# The screenshot: the xterm's red shows through the transparent part, the page's blue box
# covers its own rectangle.
e2e_wait_pixel "$E2E_DIR/shot.png" 350 50 "0,0,255" || true
through=$(e2e_pixel "$E2E_DIR/shot.png" 150 150)
box=$(e2e_pixel "$E2E_DIR/shot.png" 350 50)
echo "pixel under the transparent page: $through; pixel of the page's box: $box"
[ "$through" = "255,0,0" ] || { echo "the xterm does not show through"; exit 1; }
[ "$box" = "0,0,255" ] || { echo "the page's box is not drawn"; exit 1; }

# Inside the input region: the page gets the click.
xdotool mousemove 350 50 click 1
e2e_wait_line "$out" '^LOG stage-0-normal \{"clicked":\[350,50\]\}' 20 || { echo "the page got no click"; exit 1; }
echo "click inside the region reached the page"

# Outside it, over the transparent part: the xterm gets the click, the page does not.
xdotool mousemove 150 150 click 1
e2e_wait_line "$clicks" '.' 20 || true
[ -s "$clicks" ] || { echo "the xterm got no click"; exit 1; }
echo "click outside the region reached the xterm: $(od -An -tx1 "$clicks")"
if [ "$(grep -c '^LOG stage-0-normal {"clicked"' "$out")" -ne 1 ]; then echo "the page saw the outside click"; exit 1; fi
echo "PASS"
