#!/usr/bin/env bash
# QEL TILVAR's own user interface in jalv.gtk3, a GTK host, against a JACK
# server of the test's own: the editor appears at its size, a click on a key
# of the on-screen keyboard moves the level meter, a factory preset chosen
# from jalv's Presets menu moves the knobs, and 20 times opening and closing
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

# Through jalv's menus by their keys, before a click in the editor could
# take them: F10 opens the menu bar, Right the Presets menu, End goes to its
# last item, the last preset, and each Up one preset higher, never as high as
# jalv's own Save and Delete items. jalv lists the presets in no fixed order,
# GTK now and then drops a key that comes while a menu opens (seen: the first
# Up after End, every time on a loaded machine), and jalv names the preset it
# loaded in its window's title: so places up to two beyond the four presets
# are tried in turn until the title names FM Zone.
choose_preset() {
  local key
  for key in F10 Right End $(printf 'Up %.0s' $(seq 1 "$1")) Return; do
    xdotool key "$key"
    sleep 0.3
  done
  sleep 1
  xdotool getwindowname "$jalv_window"
}
sleep 1
knobs="$(editor_look knobs)"
for attempt in $(seq 0 17); do
  title="$(choose_preset $((attempt % 6)))"
  [ "$title" != "QEL TILVAR - FM Zone" ] || break
done
[ "$title" = "QEL TILVAR - FM Zone" ] || gui_fail "FM Zone did not come from jalv's Presets menu in 18 tries"
[ "$(editor_look knobs)" != "$knobs" ] || gui_fail "choosing FM Zone in jalv's Presets menu left the knobs where they were"
echo "ok: a preset chosen from jalv's Presets menu moves the knobs"

# The meter at rest, then while a key sounds.
resting="$(editor_look meter)"
read -r x y <<<"$(editor_at key)"
xdotool mousemove "$x" "$y" sleep 0.1 mousedown 1
sleep 0.5
sounding="$(editor_look meter)"
xdotool mouseup 1
[ "$sounding" != "$resting" ] || gui_fail "the meter did not move while a key of the on-screen keyboard was held"
echo "ok: a key clicked on the on-screen keyboard moves the meter"

jalv_close

cycles=20
for _ in $(seq "$cycles"); do
  jalv_open "$uri"
  jalv_close
done
if clients="$(jack_lsp 2>/dev/null | grep -v '^system:')"; then
  gui_fail "JACK ports left behind after $cycles cycles: $clients"
fi
if leftovers="$(pgrep -a -P $$ jalv)"; then
  gui_fail "processes left behind after $cycles cycles: $leftovers"
fi
echo "ok: $cycles times opened and closed, no crash, nothing left behind"
