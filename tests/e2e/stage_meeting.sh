#!/usr/bin/env bash
# A recording stream of a meeting application on a sound server of the test's own hides the
# characters with the reason "meeting"; when it ends they come back.
probe=$1
source "$(dirname "$0")/stage_lib.sh"
e2e_session_start
export PULSE_SERVER="unix:$E2E_DIR/pulse.sock"
e2e_spawn pulseaudio pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
  -L "module-native-protocol-unix socket=$E2E_DIR/pulse.sock auth-anonymous=1" \
  -L "module-null-source source_name=mic" -L "module-null-sink sink_name=out"
timeout 20 bash -c "until pactl info >/dev/null 2>&1; do sleep 0.1; done" || { echo "no sound server"; cat "$E2E_DIR/pulseaudio.err"; exit 1; }
stage_start "$probe" "$(stage_overlay pet false false)"
err="$E2E_DIR/probe.err"

e2e_spawn parecord parecord --device=mic --property=application.id=us.zoom.Zoom "$E2E_DIR/recording.wav"
recorder=$E2E_LAST_PID
e2e_wait_line "$err" 'microphone in use by a meeting app \(Zoom\)' 15 || { echo "the recording was not seen"; exit 1; }
e2e_wait_line "$err" 'auto-hide: overlays hidden \(meeting\)' 10 || { echo "no meeting auto-hide"; exit 1; }
grep 'microphone\|auto-hide' "$err"
kill "$recorder"
e2e_wait_line "$err" 'microphone free' 15 || { echo "the end of the recording was not seen"; exit 1; }
e2e_wait_line "$err" 'auto-hide: overlays shown' 20 || { echo "the characters did not come back"; exit 1; }
echo "PASS"
