# shellcheck shell=bash disable=SC2034 # editor_width and editor_height are for the scripts
# Places in QEL TILVAR's editor that the scripts in tests/host/gui/ click
# and look at (source it), from its layout at 720 x 400, and on screen once
# the caller has set editor_x and editor_y to the editor's top-left corner.
#
#   editor_at PLACE     prints "X Y" on screen of a place in the editor
#   editor_box PART     prints "X Y W H" on screen of a part of the editor
#   editor_look PART    a digest of what that part shows now

editor_width=720
editor_height=400

# In the editor's own pixels, from its layout at 720 x 400.
editor_at() {
  local x y
  case "$1" in
    background) x=360 y=8 ;;
    knob) x=233 y=125 ;;           # RATE's dial
    key) x=168 y=370 ;;            # MIDI note 48 (labelled C2), near its bottom edge
    cutoff-value) x=319 y=162 ;;   # CUTOFF's value box
    preset-selector) x=622 y=46 ;;
    first-user-preset) x=602 y=171 ;;  # in the selector's open menu: four factory presets, a line, the user's
    *) gui_fail "editor_at: no place named $1" ;;
  esac
  echo "$((editor_x + x)) $((editor_y + y))"
}

editor_box() {
  local box x y w h
  case "$1" in
    meter) box="486 24 52 44" ;;
    knobs) box="18 80 684 180" ;;
    cutoff-value) box="280 154 78 16" ;;
    a-key) box="440 360 16 14" ;;  # MIDI note 72, which the computer key 'a' plays, below the black keys
    *) gui_fail "editor_box: no part named $1" ;;
  esac
  read -r x y w h <<<"$box"
  echo "$((editor_x + x)) $((editor_y + y)) $w $h"
}

editor_look() {
  local x y w h
  read -r x y w h <<<"$(editor_box "$1")"
  gui_region "$x" "$y" "$w" "$h"
}
