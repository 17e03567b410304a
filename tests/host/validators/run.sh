#!/usr/bin/env bash
# Runs a third-party VST3 checker (../shared/tools/README.md) found in the
# folder $QEL_VST3_VALIDATORS names or on PATH, and passes its exit status on.
# Exits 77, which CTest reports as skipped, where neither has it.
# Usage: run.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

program="$1"
shift

if [ -n "${QEL_VST3_VALIDATORS:-}" ] && [ -x "$QEL_VST3_VALIDATORS/$program" ]; then
  path="$QEL_VST3_VALIDATORS/$program"
elif ! path="$(command -v "$program")"; then
  echo "SKIPPED: $program is neither in \$QEL_VST3_VALIDATORS (${QEL_VST3_VALIDATORS:-unset}) nor on PATH"
  exit 77
fi

exec "$path" "$@"
