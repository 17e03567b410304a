# shellcheck shell=bash
# jalv.gtk3, a GTK host, showing QEL TILVAR's own user interface, for the
# scripts in tests/host/gui/ (source it after session.sh and editor.sh).
#
#   jalv_open URI [NAME=VALUE...]  starts jalv with the plug-in in a session
#                                  started before, with the options in the
#                                  array jalv_options; sets jalv_pid, jalv_window,
#                                  editor_window, and editor_x, editor_y: the
#                                  editor's top-left corner on screen
#   jalv_saves_on_ctrl_s           presses the host's Save shortcut and says
#                                  whether its Save State dialog opened; closes it
#   jalv_close                     closes jalv's window with the mouse and
#                                  fails unless jalv then ends cleanly

jalv_options=()

jalv_open() {
  local uri="$1" found
  shift
  # Line by line, so its log can be read while it runs.
  gui_host_start "$@" stdbuf -oL jalv.gtk3 "${jalv_options[@]}" "$uri"
  jalv_pid="$gui_host_pid"
  jalv_window="$(gui_host_window "$jalv_pid")" || gui_fail "jalv showed no window"
  # The window manager gives a new window the focus, as a desktop does.
  gui_wait_for gui_window_is_active "$jalv_window" || gui_fail "jalv's window did not get the focus"
  found="$(gui_wait_for gui_child_of_size "$jalv_window" "$editor_width" "$editor_height" && \
    gui_child_of_size "$jalv_window" "$editor_width" "$editor_height")" \
    || { xwininfo -tree -id "$jalv_window"; gui_fail "no ${editor_width} x ${editor_height} window inside jalv's"; }
  read -r editor_window editor_x editor_y <<<"$found"
}

jalv_dialog_shows() {
  gui_top_level_of "$jalv_pid" '^Save State$' >/dev/null
}

jalv_dialog_is_gone() {
  ! jalv_dialog_shows
}

jalv_saves_on_ctrl_s() {
  local dialog
  xdotool key ctrl+s
  gui_wait_for jalv_dialog_shows || return 1
  dialog="$(gui_top_level_of "$jalv_pid" '^Save State$')"
  gui_wait_for gui_window_is_active "$dialog" || gui_fail "jalv's Save State dialog did not get the focus"
  # GTK's file chooser drops keys until it has read its folder.
  sleep 1
  xdotool key Escape
  gui_wait_for jalv_dialog_is_gone || gui_fail "jalv's Save State dialog stayed open after Escape"
  # The window manager gives jalv's window the focus back.
  gui_wait_for gui_window_is_active "$jalv_window" || gui_fail "jalv's window did not get the focus back"
}

# With the close button of the window manager's frame, top right: a key
# would do, but jalv (through suil) passes keys on to the plug-in's window
# even while it takes it down, and now and then ends by an X error then
# (BadWindow on SendEvent, seen with every build of the plug-in).
jalv_close() {
  local frame x y w status=0
  frame="$(xwininfo -tree -id "$jalv_window" | awk '/Parent window id/ { print $4 }')"
  read -r x y w < <(xwininfo -id "$frame" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF }
    END { print x, y, w }')
  gui_click_at "$((x + w - 8))" "$((y + 7))"
  timeout 5 tail --pid="$jalv_pid" -f /dev/null || gui_fail "jalv did not end when its window was closed"
  wait "$jalv_pid" || status=$?
  [ "$status" -eq 0 ] || gui_fail "jalv ended with status $status when its window was closed"
}
