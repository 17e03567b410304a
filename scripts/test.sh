#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, and runs every test
# (editor tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir="${QEL_BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build_dir" --output-on-failure -j 2
