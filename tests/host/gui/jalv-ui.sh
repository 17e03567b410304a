#!/usr/bin/env bash
# QEL TILVAR's own user interface in jalv.gtk3, a GTK host, against a JACK
# server of the test's own: the editor appears at its size, a click on a key
# of the on-screen keyboard moves the level meter, a factory preset chosen
# from jalv's Presets menu moves the knobs, and 20 times opening and quitting
# leave no crash and no process or JACK client behind.
# Usage: jalv-ui.sh LV2_BUNDLE PLUGIN_URI WORK_DIR
# Exits 77, which CTest reports as skipped, where a tool it needs is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session.sh"
source "$here/editor.sh"
source "$here/jalv.sh"

gui_require Xvfb openbox jackd jack_wait jack_lsp jalv.gtk3 xdotool xwininfo xprop xwd python3
bundle="$(realpath "$1")"
uri="$2"
gui_session_start "$3"
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
export LV2_PATH

# jalv_open has found the editor's window at 720 x 400 inside jalv's.
jalv_open "$uri"
echo "ok: the editor appears in jalv at ${editor_width} x ${editor_height}"

# The meter at rest, then while a key sounds.
sleep 1
resting="$(editor_look meter)"
read -r x y <<<"$(editor_at key)"
xdotool mousemove --sync "$x" "$y" mousedown 1
sleep 0.5
sounding="$(editor_look meter)"
xdotool mouseup 1
[ "$sounding" != "$resting" ] || gui_fail "the meter did not move while a key of the on-screen keyboard was held"
echo "ok: a key clicked on the on-screen keyboard moves the meter"

# jalv lists its presets by name; the factory presets sort as FM Zone,
# Organ End, Slow Traveler, VA Start, below its own Save and Delete items.
knobs="$(editor_look knobs)"
xdotool key F10 Right
sleep 0.5
xdotool key Down Down Down Return
sleep 1
[ "$(editor_look knobs)" != "$knobs" ] || gui_fail "choosing FM Zone in jalv's Presets menu left the knobs where they were"
echo "ok: a preset chosen from jalv's Presets menu moves the knobs"
jalv_quits_on_ctrl_q || gui_fail "jalv did not quit on Ctrl+Q"

cycles=20
for cycle in $(seq "$cycles"); do
  jalv_open "$uri"
  jalv_quits_on_ctrl_q || gui_fail "jalv did not quit on Ctrl+Q, cycle $cycle"
done
if clients="$(jack_lsp 2>/dev/null | grep -v '^system:')"; then
  gui_fail "JACK ports left behind after $cycles cycles: $clients"
fi
if leftovers="$(pgrep -a -P $$ jalv)"; then
  gui_fail "processes left behind after $cycles cycles: $leftovers"
fi
echo "ok: $cycles times opened and quit, no crash, nothing left behind"
