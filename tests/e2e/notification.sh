#!/usr/bin/env bash
# A notification reaches the notification daemon with its title, and the body's markup
# characters arrive escaped.
set -euo pipefail
probe=$1
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/services_lib.sh"
e2e_session_start
# Ready once the daemon owns its name (the bus would otherwise start another one).
gdbus wait --session --timeout 20 org.freedesktop.Notifications

start_probe notify "$probe" notify "Time for a break" 'Stretch <b>now</b> & "relax"'
expect_line "$notify_fd" "notified"
# The history holds closed notifications only. Read it over D-Bus with gdbus: dunstctl's
# history goes through busctl, which only systemd brings.
dunst_call() {
    gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
        --method "org.dunstproject.cmd0.$1"
}
dunst_call NotificationCloseAll >/dev/null
history=$(dunst_call NotificationListHistory)
grep -F -q "'Time for a break'" <<<"$history" || { echo "FAIL: dunst has no such notification: $history" >&2; exit 1; }
# Daemons read the body as markup: it must arrive as entities, shown as the text it was.
grep -F -q "'Stretch &lt;b&gt;now&lt;/b&gt; &amp; &quot;relax&quot;'" <<<"$history" ||
    { echo "FAIL: the body did not arrive as sent: $history" >&2; exit 1; }
echo "notification: reached dunst"
