#!/usr/bin/env bash
# QEL TILVAR in Ardour 7, headless, as a VST3 and as an LV2: the scan, a
# session built, exported, saved, reopened and exported again, factory
# programs chosen, the plug-in's own saved state checked after each step, and
# the exports checked against each other, against tilvar-render playing the
# same format, and between the two formats.
# Usage: run.sh VST3_BUNDLE LV2_BUNDLE LV2_URI RENDER_COMMAND WORK_DIR
# Exits 77, which CTest reports as skipped, where Ardour is not installed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour 7 (Debian's ardour package: ardour7-lua, $scanner) is not installed"
  exit 77
fi

vst3_bundle="$(realpath "$1")"
lv2_bundle="$(realpath "$2")"
lv2_uri="$3"
render="$(realpath "$4")"
work="$5"
rm -rf "$work"

# A fresh Ardour for each format, in WORK_DIR/FORMAT: its own configuration,
# cache and home, so nothing an earlier run or the user's own Ardour left
# counts, and a copy of the plug-in in ~/.vst3 or ~/.lv2 stays out of sight.
# Ardour sees only the bundle under test, and for an LV2 the LV2 core
# classes, which name its category.
prepare_format() {
  format="$1" bundle="$2" dir="$work/$1"
  mkdir -p "$dir/home" "$dir/config/ardour7/export" "$dir/cache" "$dir/exports" "$dir/lv2" "$dir/vst3"
  cp "$here"/export/* "$dir/config/ardour7/export/"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache"
  export QEL_FORMAT="$format" QEL_BUNDLE="$bundle" QEL_LV2_URI="$lv2_uri"
  export VST3_PATH="$dir/vst3" LV2_PATH="$dir/lv2"

  if [ "$format" = LV2 ]; then
    ln -s "$bundle" /usr/lib/lv2/core.lv2 "$dir/lv2/"
    export QEL_BUNDLE="$dir/lv2/$(basename "$bundle")"
    return
  fi

  # ardour7-lua reads the scanner's cache but does not scan by itself. The
  # scanner stamps the cache with the current whole second, and Ardour takes
  # a cache older than the module for stale: a bundle built this very second
  # waits for the next.
  export VST3_PATH="$(dirname "$bundle")"
  newest="$(find "$bundle" -printf '%T@\n' | sort -n | tail -1)"
  while [ "$(date +%s)" -le "${newest%.*}" ]; do sleep 0.1; done
  LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" --force --verbose "$bundle" >"$dir/scan.log" 2>&1 \
    || { cat "$dir/scan.log"; echo "FAILED: Ardour's VST3 scanner"; exit 1; }
}

# Ardour 7.3's headless export corrupts its heap now and then, with or
# without a plug-in in the session, and then either dies by a signal or
# hangs (seen: glibc's heap checks failing in libsmf's MIDI file save, in
# about a fifth of the attempts on the 2-core CI machine, the same without
# the plug-in). A stage takes a few seconds; one that dies or outlives its
# time limit runs again, up to five times, so that a suite fails by chance
# about once in a hundred, and every attempt's log is kept.
stage_seconds=60
attempts=5
run_stage() {
  local stage="$1" attempt status log why
  shift
  # Stages save the session to read the plug-in's state, so each attempt
  # starts from the session the stage before left.
  rm -rf "$dir/session.before"
  [ ! -d "$dir/session" ] || cp -a "$dir/session" "$dir/session.before"
  for attempt in $(seq "$attempts"); do
    log="$dir/$stage.$attempt.log"
    rm -rf "$dir/session"
    [ ! -d "$dir/session.before" ] || cp -a "$dir/session.before" "$dir/session"
    status=0
    timeout --kill-after=5 "$stage_seconds" ardour7-lua "$here/$stage.lua" "$@" >"$log" 2>&1 || status=$?
    # Ardour reports a plug-in's failures (a state it cannot load, say)
    # without failing the script.
    if [ "$status" -eq 0 ] && grep -E '^\[(ERROR|WARNING)\].*(VST3|LV2|QEL TILVAR)' "$log"; then
      status=1
    fi
    if [ "$status" -eq 0 ]; then
      rm -rf "$dir/session.before"
      [ "$attempt" -eq 1 ] || echo "$format $stage: passed on attempt $attempt"
      return 0
    fi
    # 124 and 137 are timeout's: it stopped the process, gently or by force.
    case "$status" in
      124 | 137) why="hung past $stage_seconds s" ;;
      *) why="died by signal $((status - 128))" ;;
    esac
    if { [ "$status" -le 128 ] && [ "$status" -ne 124 ]; } || [ "$attempt" -eq "$attempts" ]; then
      cat "$log"
      if [ "$stage" = build-session ] && [ -f "$dir/scan.log" ]; then
        echo "The scanner recorded: $(grep -o '<VST3Info [^>]*>' "$dir/scan.log")"
      fi
      echo "FAILED: $format $stage (exit status $status; logs in $dir)"
      exit 1
    fi
    echo "$format $stage: ardour7-lua $why on attempt $attempt; log kept in $log"
  done
}

run_format() {
  prepare_format "$@"
  run_stage build-session "$dir"
  run_stage reopen-session "$dir"
  run_stage select-preset "$dir"
  run_stage check-exports "$dir" "$render"
}

run_format VST3 "$vst3_bundle"
run_format LV2 "$lv2_bundle"
format=both dir="$work"
run_stage compare-formats "$work/VST3" "$work/LV2" "${QEL_FORMATS_TOLERANCE:-0}"
echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^ardour-lua version //'): scan, session, reopen, programs, saved states and exports pass for the VST3 and the LV2, and both export the same samples"
