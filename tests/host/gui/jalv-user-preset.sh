#!/usr/bin/env bash
# A user preset chosen with the mouse from the editor's own preset menu in
# jalv.gtk3 sets exactly its values: jalv hears every parameter's new value
# from the plug-in (its -d dump of the plug-in's patch:Set messages), each
# the preset file's value or, where the file names none, the default. The
# host has its keys back once the menu has closed.
# Usage: jalv-user-preset.sh LV2_BUNDLE PLUGIN_URI EXPECTED_PARAMETERS WORK_DIR
# EXPECTED_PARAMETERS prints the tests' table: "id|label|min|max|default" a line.
# Exits 77, which CTest reports as skipped, where a tool it needs is missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source "$here/session.sh"
source "$here/editor.sh"
source "$here/jalv.sh"

gui_require Xvfb openbox jackd jack_wait jalv.gtk3 xdotool xwininfo xprop xwd python3 stdbuf
bundle="$(realpath "$1")"
uri="$2"
table="$("$3")"
gui_session_start "$4"
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
export LV2_PATH

# In the session's own home, where every format looks for the user's presets.
presets="$HOME/.local/share/qel-tilvar/presets"
mkdir -p "$presets"
cat >"$presets/Glass Pad.tilvar" <<'PRESET'
{ "format": "qel-tilvar-preset", "version": 1, "name": "Glass Pad",
  "values": { "tilvar": 0.62, "motion": 0.45, "cutoff": 5200, "attack": 0.6, "release": 1.8, "volume": -12 } }
PRESET

jalv_options=(-d)
jalv_open "$uri"
sleep 1
heard_before="$(grep -c 'a patch:Set' "$gui_host_log" || true)"

read -r x y <<<"$(editor_at preset-selector)"
gui_click_at "$x" "$y"
sleep 1
# A person's pointer rests on an item before the click; JUCE's menu follows
# the pointer by polling it.
read -r x y <<<"$(editor_at first-user-preset)"
xdotool mousemove "$x" "$y" sleep 0.5 click 1

all_announced() { [ "$(grep -c 'a patch:Set' "$gui_host_log")" -ge $((heard_before + ${#table_ids[@]})) ]; }
mapfile -t table_ids < <(cut -d'|' -f1 <<<"$table")
gui_wait_for all_announced || gui_fail "jalv heard no new values after Glass Pad was chosen in the editor's menu"

# The last value jalv heard for each parameter against the file and the table.
echo "$table" >"$gui_work/parameters"
python3 - "$gui_host_log" "$heard_before" "$uri" "$presets/Glass Pad.tilvar" "$gui_work/parameters" <<'CHECK' \
  || gui_fail "the values jalv holds are not Glass Pad's"
import json, re, struct, sys
log, before, uri, preset, parameters = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
table = [line.split("|") for line in open(parameters).read().splitlines() if line]
assert table, "the parameter table is empty"
messages = re.findall(r'patch:property <' + re.escape(uri) + r':(\w+)> ;\s*patch:value "([^"]+)"', open(log).read())
heard = dict(messages[before:])
chosen = json.load(open(preset))["values"]
as_float = lambda text: struct.unpack("f", struct.pack("f", float(text)))[0]
wrong = [f"{row[0]}: heard {heard.get(row[0])}, expected {chosen.get(row[0], row[4])}" for row in table
         if row[0] not in heard or as_float(heard[row[0]]) != as_float(chosen.get(row[0], row[4]))]
if wrong:
    sys.exit("\n".join(wrong))
CHECK
echo "ok: Glass Pad chosen in the editor's menu sets exactly its values in jalv"

gui_wait_for gui_has_no_focus_inside "$editor_window" || gui_fail "the editor kept the X input focus after its menu closed"
jalv_saves_on_ctrl_s || gui_fail "jalv's Ctrl+S did nothing after a preset was chosen in the editor's menu"
echo "ok: Ctrl+S acts again once the menu has closed"
jalv_close
