#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, runs the editor's
# lifetime tests again under AddressSanitizer and UBSan, then every test
# (editor tests on a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh

on_virtual_display() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

sanitize_dir="${QEL_SANITIZE_BUILD_DIR:-build-sanitize}"
source scripts/ccache-env.sh
cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_BUILD_BENCHMARKS=OFF
cmake --build "$sanitize_dir" -j "$(nproc)" --target qel_editor_tests
ASAN_OPTIONS=detect_leaks=1 on_virtual_display "$sanitize_dir/tests/plugin/qel_editor_tests" --gtest_filter='EditorLifetime*'

build_dir="${QEL_BUILD_DIR:-build}"
on_virtual_display ctest --test-dir "$build_dir" --output-on-failure -j 2
