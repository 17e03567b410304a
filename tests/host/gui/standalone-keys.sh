#!/usr/bin/env bash
# The standalone app, playing through a JACK server of the test's own, keeps
# the computer keys for its on-screen keyboard: after a click on the
# keyboard, holding 'a' lights its key (labelled C4, MIDI note 72) and moves the meter.
# Usage: standalone-keys.sh APP WORK_DIR
# Exits 77, which CTest reports as skipped, where a tool it needs is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session.sh"
source "$here/editor.sh"

gui_require Xvfb openbox jackd jack_wait xdotool xwininfo xprop xwd python3
app="$(realpath "$1")"
gui_session_start "$2"

# The app's audio settings: JACK's output, where it would otherwise look for a sound card first.
mkdir -p "$XDG_CONFIG_HOME/qel-tilvar"
cat >"$XDG_CONFIG_HOME/qel-tilvar/qel-tilvar.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
EOF

gui_host_start "$app"
window="$(gui_host_window "$gui_host_pid")" || gui_fail "the app showed no window"
gui_wait_for gui_window_is_active "$window" || gui_fail "the app's window did not get the focus"
# The editor fills the window below the title bar, inside a border as wide on every side.
read -r x y w h < <(xwininfo -id "$window" | awk '
  /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
border=$(((w - editor_width) / 2))
editor_x=$((x + border))
editor_y=$((y + h - border - editor_height))

sleep 1
resting="$(editor_look meter)"
unlit="$(editor_look a-key)"

# A click on the keyboard sounds its own key; the meter falls back to rest
# once the pointer has left and the note has died away.
read -r kx ky <<<"$(editor_at key)"
gui_click_at "$kx" "$ky"
read -r bx by <<<"$(editor_at background)"
xdotool mousemove "$bx" "$by"
at_rest() { [ "$(editor_look meter)" = "$resting" ]; }
gui_wait_for at_rest || gui_fail "the meter did not come back to rest after the click"

xdotool keydown a
sleep 0.5
lit="$(editor_look a-key)"
sounding="$(editor_look meter)"
xdotool keyup a
[ "$lit" != "$unlit" ] || gui_fail "holding 'a' did not light its key on the on-screen keyboard"
[ "$sounding" != "$resting" ] || gui_fail "holding 'a' did not move the meter"
echo "ok: in the standalone app, 'a' lights its key and moves the meter after a click on the keyboard"
