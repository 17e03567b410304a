# shellcheck shell=bash
# Shared by the scripts in tests/host/gui/ (source it): a display of the
# test's own (Xvfb) with a window manager that gives focus as a desktop's
# does, a JACK server under a name of its own on the dummy driver, and hosts
# started on both with the environment the caller gives. Whatever happens,
# every process started here is ended, by its id, when the script exits.
#
#   gui_require TOOL...                  exit 77 (CTest: skipped) if one is missing
#   gui_session_start WORK_DIR           display, window manager, JACK server
#   gui_host_start [NAME=VALUE...] COMMAND [ARGUMENTS...]
#                                        starts a host; its id in $gui_host_pid,
#                                        what it prints in the file $gui_host_log
#   gui_host_window PID                  waits for the host's top-level window, prints its id
#   gui_top_level_of PID [TITLE]         prints the id of a top-level window of PID
#                                        whose title matches, or fails
#   gui_window_is_active WINDOW          whether the window manager has given it the focus
#   gui_has_focus_inside WINDOW          whether the X input focus is on it or inside it
#   gui_has_no_focus_inside WINDOW       the opposite
#   gui_child_of_size WINDOW W H         prints "ID X Y" of the first window
#                                        inside WINDOW that is W x H, X and Y on
#                                        screen; fails if there is none
#   gui_host_stop PID                    asks the host to end, then forces it
#   gui_click_at X Y                     a left click there
#   gui_region X Y W H                   a digest of what the screen shows there
#   gui_fail MESSAGE                     prints the logs and fails

gui_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
gui_pids=()
gui_timeout_s=20

gui_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

gui_session_end() {
  local pid
  # Hosts first, the server and the display last, each by the id it was started with.
  for ((i = ${#gui_pids[@]} - 1; i >= 0; i--)); do
    pid="${gui_pids[i]}"
    kill -TERM "$pid" 2>/dev/null || continue
    timeout 5 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}

gui_fail() {
  local log
  echo "FAILED: $*"
  for log in "$gui_work"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $log"
    tail -n 30 "$log"
  done
  exit 1
}

# Polls COMMAND until it succeeds or the session's time limit passes.
gui_wait_for() {
  local deadline=$((SECONDS + gui_timeout_s))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

gui_window_manager_is_up() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
}

gui_session_start() {
  gui_work="$1"
  rm -rf "$gui_work"
  mkdir -p "$gui_work/home"
  trap gui_session_end EXIT
  # Nothing a user's own configuration holds (presets, settings) takes part.
  export HOME="$gui_work/home" XDG_CONFIG_HOME="$gui_work/home/.config"

  # Xvfb picks a free display itself and writes its number.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$gui_work/display" >"$gui_work/xvfb.log" 2>&1 &
  gui_pids+=("$!")
  gui_wait_for test -s "$gui_work/display" || gui_fail "Xvfb did not start"
  DISPLAY=":$(cat "$gui_work/display")"
  export DISPLAY

  # Without a window manager X gives the keys to whatever window the pointer
  # is over; with one, a window is given the focus as on a desktop.
  openbox --sm-disable >"$gui_work/openbox.log" 2>&1 &
  gui_pids+=("$!")
  gui_wait_for gui_window_manager_is_up || gui_fail "the window manager did not start"

  export JACK_DEFAULT_SERVER="qel-gui-$$"
  jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$gui_work/jackd.log" 2>&1 &
  gui_pids+=("$!")
  jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 >/dev/null 2>&1 || gui_fail "jackd did not start"
}

gui_host_start() {
  gui_host_log="$gui_work/host.${#gui_pids[@]}.log"
  env "$@" >"$gui_host_log" 2>&1 &
  gui_host_pid=$!
  gui_pids+=("$gui_host_pid")
}

# A window the window manager shows as a top-level one (embedded windows of
# the same process, a plug-in's say, have no WM_STATE).
gui_is_top_level() {
  xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Normal"
}

# The first top-level window of process PID whose title matches the pattern
# (any title if none is given), or fails.
gui_top_level_of() {
  local window
  for window in $(xdotool search --all --onlyvisible --pid "$1" --name "${2:-.*}" 2>/dev/null); do
    if gui_is_top_level "$window"; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

gui_host_window() {
  local deadline=$((SECONDS + gui_timeout_s))
  while [ "$SECONDS" -lt "$deadline" ]; do
    gui_top_level_of "$1" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Whether the X input focus is on WINDOW or a window inside it.
gui_has_focus_inside() {
  local focus
  focus="$(printf '0x%x' "$(xdotool getwindowfocus -f)")"
  xwininfo -tree -id "$1" | grep -v -e "Root window id:" -e "Parent window id:" | grep -q -w "$focus"
}

gui_has_no_focus_inside() {
  ! gui_has_focus_inside "$1"
}

gui_window_is_active() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

gui_child_of_size() {
  # xwininfo's tree lines end in "WxH+x+y  +X+Y", X and Y on screen.
  xwininfo -tree -id "$1" | awk -v size="$2x$3" '
    $1 ~ /^0x/ && $(NF - 1) ~ "^" size "\\+" {
      split($NF, at, "+")
      print $1, at[2], at[3]
      found = 1
      exit
    }
    END { exit !found }'
}

gui_host_stop() {
  local pid="$1"
  kill -TERM "$pid" 2>/dev/null || return 0
  timeout 5 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null || true
}

# xdotool's own --sync would wait for ever for a pointer already there.
gui_click_at() {
  xdotool mousemove "$1" "$2" sleep 0.1 click 1
}

gui_region() {
  xwd -root -silent | python3 "$gui_here/xwd-region.py" "$@"
}
