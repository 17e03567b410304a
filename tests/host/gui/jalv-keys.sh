#!/usr/bin/env bash
# The host keeps its keys with QEL TILVAR's editor open in jalv.gtk3: after a
# click on the editor's background, a knob or a key of the on-screen
# keyboard, jalv's Save shortcut (Ctrl+S) still opens its Save State dialog;
# a value box being edited takes the typed digits, and after Return the
# shortcut acts again.
# Usage: jalv-keys.sh LV2_BUNDLE PLUGIN_URI WORK_DIR
# Exits 77, which CTest reports as skipped, where a tool it needs is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session.sh"
source "$here/editor.sh"
source "$here/jalv.sh"

gui_require Xvfb openbox jackd jack_wait jalv.gtk3 xdotool xwininfo xprop xwd python3
bundle="$(realpath "$1")"
uri="$2"
gui_session_start "$3"
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
export LV2_PATH

click() {
  read -r x y <<<"$(editor_at "$1")"
  gui_click_at "$x" "$y"
  # The plug-in answers the click in its own time; the next key must not
  # overtake it.
  sleep 0.3
}

jalv_open "$uri"
for place in background knob key; do
  click "$place"
  gui_wait_for gui_has_no_focus_inside "$editor_window" || gui_fail "the editor kept the X input focus after a click on its $place"
  jalv_saves_on_ctrl_s || gui_fail "jalv's Ctrl+S did nothing after a click on the editor's $place"
  echo "ok: Ctrl+S opens jalv's Save State dialog after a click on the editor's $place"
done

before="$(editor_look cutoff-value)"
click cutoff-value
gui_wait_for gui_has_focus_inside "$editor_window" || gui_fail "CUTOFF's value box took no keys when clicked"
xdotool type --delay 50 2000
sleep 0.3
typing="$(editor_look cutoff-value)"
xdotool key Return
gui_wait_for gui_has_no_focus_inside "$editor_window" || gui_fail "the editor kept the X input focus after Return in a value box"
sleep 0.3
after="$(editor_look cutoff-value)"
[ "$typing" != "$before" ] || gui_fail "the digits typed into CUTOFF's value box did not show in it"
[ "$after" != "$before" ] || gui_fail "CUTOFF's value box shows its old value after Return"
jalv_saves_on_ctrl_s || gui_fail "jalv's Ctrl+S did nothing after a value was typed and Return pressed"
echo "ok: typed digits go into a value box, and Ctrl+S acts again after Return"
jalv_close
