#!/usr/bin/env bash
# From a fresh Debian machine to a built, installed plug-in (VST3 and LV2, for
# this user) and a demo render of every factory preset.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

build_dir="${QEL_BUILD_DIR:-build}"
cmake --install "$build_dir" --component vst3 --prefix "$HOME/.vst3"
cmake --install "$build_dir" --component lv2 --prefix "$HOME/.lv2"
echo "Installed: $HOME/.vst3/QEL TILVAR.vst3"
echo "Installed: $HOME/.lv2/QEL TILVAR.lv2"

scripts/render-demo.sh
