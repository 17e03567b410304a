#!/usr/bin/env bash
# QEL TILVAR in Ardour 7, headless: the scan, a session built, exported,
# saved, reopened and exported again, factory programs chosen, and the
# exports checked against each other and against tilvar-render.
# Usage: run.sh BUNDLE RENDER_COMMAND WORK_DIR
# Exits 77, which CTest reports as skipped, where Ardour is not installed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour 7 (Debian's ardour package: ardour7-lua, $scanner) is not installed"
  exit 77
fi

bundle="$(realpath "$1")"
render="$(realpath "$2")"
work="$3"

# A fresh Ardour for every run: its own configuration, cache and home, so
# nothing an earlier run or the user's own Ardour left counts, and a copy
# of the plug-in in ~/.vst3 stays out of sight.
rm -rf "$work"
mkdir -p "$work/home" "$work/config/ardour7/export" "$work/cache" "$work/exports"
cp "$here"/export/* "$work/config/ardour7/export/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export VST3_PATH="$(dirname "$bundle")" QEL_BUNDLE="$bundle"

# ardour7-lua reads the scanner's cache but does not scan by itself. The
# scanner stamps the cache with the current whole second, and Ardour takes a
# cache older than the module for stale: a bundle built this very second
# waits for the next.
newest="$(find "$bundle" -printf '%T@\n' | sort -n | tail -1)"
while [ "$(date +%s)" -le "${newest%.*}" ]; do sleep 0.1; done
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" --force --verbose "$bundle" >"$work/scan.log" 2>&1 \
  || { cat "$work/scan.log"; echo "FAILED: Ardour's VST3 scanner"; exit 1; }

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
  for attempt in $(seq "$attempts"); do
    log="$work/$stage.$attempt.log"
    [ "$stage" != build-session ] || rm -rf "$work/session"
    status=0
    timeout --kill-after=5 "$stage_seconds" ardour7-lua "$here/$stage.lua" "$work" "$@" >"$log" 2>&1 || status=$?
    # Ardour reports a plug-in's failures (a state chunk it cannot load, say)
    # without failing the script.
    if [ "$status" -eq 0 ] && grep -E '^\[(ERROR|WARNING)\].*(VST3|QEL TILVAR)' "$log"; then
      status=1
    fi
    if [ "$status" -eq 0 ]; then
      [ "$attempt" -eq 1 ] || echo "$stage: passed on attempt $attempt"
      return 0
    fi
    # 124 and 137 are timeout's: it stopped the process, gently or by force.
    case "$status" in
      124 | 137) why="hung past $stage_seconds s" ;;
      *) why="died by signal $((status - 128))" ;;
    esac
    if { [ "$status" -le 128 ] && [ "$status" -ne 124 ]; } || [ "$attempt" -eq "$attempts" ]; then
      cat "$log"
      [ "$stage" != build-session ] || echo "The scanner recorded: $(grep -o '<VST3Info [^>]*>' "$work/scan.log")"
      echo "FAILED: $stage (exit status $status; logs in $work)"
      exit 1
    fi
    echo "$stage: ardour7-lua $why on attempt $attempt; log kept in $log"
  done
}

run_stage build-session
run_stage reopen-session
run_stage select-preset
run_stage check-exports "$render"
echo "Ardour $(ardour7-lua --version 2>/dev/null | head -1 | sed 's/^ardour-lua version //'): scan, session, reopen, programs and exports all pass"
