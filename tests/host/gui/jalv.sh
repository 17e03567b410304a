# shellcheck shell=bash
# jalv.gtk3, a GTK host, showing QEL TILVAR's own user interface, for the
# scripts in tests/host/gui/ (source it after session.sh and editor.sh).
#
#   jalv_open URI [NAME=VALUE...]  starts jalv with the plug-in in a session
#                                  started before; sets jalv_pid, jalv_window,
#                                  and editor_x, editor_y: the editor's
#                                  top-left corner on screen
#   jalv_quits_on_ctrl_q           presses the host's Quit shortcut and says
#                                  whether jalv then ended by itself, cleanly

jalv_open() {
  local uri="$1" found
  shift
  gui_host_start "$@" jalv.gtk3 "$uri"
  jalv_pid="$gui_host_pid"
  jalv_window="$(gui_host_window "$jalv_pid")" || gui_fail "jalv showed no window"
  # The window manager gives a new window the focus, as a desktop does.
  gui_wait_for gui_window_is_active "$jalv_window" || gui_fail "jalv's window did not get the focus"
  found="$(gui_wait_for gui_child_of_size "$jalv_window" "$editor_width" "$editor_height" && \
    gui_child_of_size "$jalv_window" "$editor_width" "$editor_height")" \
    || { xwininfo -tree -id "$jalv_window"; gui_fail "no ${editor_width} x ${editor_height} window inside jalv's"; }
  read -r _ editor_x editor_y <<<"$found"
}

jalv_quits_on_ctrl_q() {
  local status=0
  xdotool key ctrl+q
  if ! timeout 5 tail --pid="$jalv_pid" -f /dev/null; then
    gui_host_stop "$jalv_pid"
    return 1
  fi
  wait "$jalv_pid" || status=$?
  [ "$status" -eq 0 ] || gui_fail "jalv ended with status $status"
}
