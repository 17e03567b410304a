#!/usr/bin/env bash
# From a fresh Debian machine to a built, installed plug-in and a demo render
# of every factory preset.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir="${QEL_BUILD_DIR:-build}"
cmake --install "$build_dir" --component vst3 --prefix "$HOME/.vst3"
echo "Installed: $HOME/.vst3/QEL TILVAR.vst3"

scripts/render-demo.sh
