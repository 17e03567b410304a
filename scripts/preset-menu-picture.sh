#!/bin/sh
# Draws docs/preset-menu.png, the README's picture of the editor's preset
# menu: this build's VST3 in tilvar-snapshot on a virtual display, clicked on
# its preset selector, with two presets of a user's in a preset folder of the
# script's own.
set -eu
cd "$(dirname "$0")/.."
build=${QEL_BUILD_DIR:-build}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT INT TERM
presets="$home/qel-tilvar/presets"
mkdir -p "$presets"

preset() {
  cat > "$presets/$1.tilvar" <<PRESET
{ "format": "qel-tilvar-preset", "version": 1, "name": "$1", "values": { $2 } }
PRESET
}
preset "Glass Pad" '"tilvar": 0.62, "motion": 0.45, "attack": 0.6, "release": 1.8'
preset "Night Bells" '"tilvar": 0.33, "cutoff": 5200, "decay": 1.2, "sustain": 0.2'

# The selector's middle, in the editor's pixels (plugin/editor/PluginEditor.cpp lays it out).
XDG_DATA_HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tools/snapshot/tilvar-snapshot" --click 622,46 --out docs/preset-menu.png
