#!/usr/bin/env bash
# Configures and builds everything (plug-in, tools, tests, benchmarks) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${QEL_BUILD_DIR:-build}"
source scripts/ccache-env.sh

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$(nproc)"
