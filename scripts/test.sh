#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds, runs the editor's
# lifetime tests again under AddressSanitizer and UBSan and the
# multi-instance stress run under ThreadSanitizer, then every test (editor
# tests on a virtual display), the real hosts among them: Ardour, and the
# VST3 validators where $QEL_VST3_VALIDATORS or PATH has them; then builds
# and runs everything again against JUCE 8 where its source archive is at hand.
set -euo pipefail
cd "$(dirname "$0")/.."

# ardour: the host the suite plays the plug-in in (tests/host/ardour); the
# set-up for users does not need it.
scripts/install-deps.sh ardour
scripts/build.sh

on_virtual_display() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

sanitize_dir="${QEL_SANITIZE_BUILD_DIR:-build-sanitize}"
source scripts/ccache-env.sh
cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON -DQEL_BUILD_BENCHMARKS=OFF
cmake --build "$sanitize_dir" -j "$(nproc)" --target qel_editor_tests
ASAN_OPTIONS=detect_leaks=1 on_virtual_display "$sanitize_dir/tests/plugin/qel_editor_tests" --gtest_filter='EditorLifetime*'

# Four instances with editors, automation and state copies under
# ThreadSanitizer, which must report nothing.
tsan_dir="${QEL_TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_SANITIZE_THREAD=ON -DQEL_BUILD_BENCHMARKS=OFF
cmake --build "$tsan_dir" -j "$(nproc)" --target qel_stress_tests
TSAN_OPTIONS="second_deadlock_stack=1" QEL_STRESS_SECONDS=20 \
  on_virtual_display "$tsan_dir/tests/plugin/qel_stress_tests"

# Two at a time, then one at a time the tests that share the virtual display
# (label "display": they read its screen, click on it or watch its focus).
run_tests() {
  on_virtual_display ctest --test-dir "$1" --output-on-failure -j 2 -LE display
  on_virtual_display ctest --test-dir "$1" --output-on-failure -L display
}

build_dir="${QEL_BUILD_DIR:-build}"
run_tests "$build_dir"

# The same build and suite against JUCE 8, from its source archive (CI has it
# beside the project in ../shared/juce/); unpacked into the build folder, never
# into tracked files.
juce8_archive="${QEL_JUCE8_ARCHIVE:-../shared/juce/JUCE-8.0.9.tar.xz}"
if [ -f "$juce8_archive" ]; then
  juce8_build_dir="${QEL_JUCE8_BUILD_DIR:-build-juce8}"
  juce8_source="$PWD/$juce8_build_dir/source"
  if [ ! -f "$juce8_source/JUCE-8.0.9/CMakeLists.txt" ]; then
    mkdir -p "$juce8_source"
    tar -xJf "$juce8_archive" -C "$juce8_source"
  fi
  # The JUCE 7 build's bundle: saved states must move between the two both ways.
  QEL_BUILD_DIR="$juce8_build_dir" scripts/build.sh -DQEL_JUCE_SOURCE_DIR="$juce8_source/JUCE-8.0.9" \
    -DQEL_OTHER_VST3_BUNDLE="$PWD/$build_dir/plugin/QelTilvar_artefacts/Release/VST3/QEL TILVAR.vst3"
  run_tests "$juce8_build_dir"
else
  echo "JUCE 8 build and tests: SKIPPED (no JUCE 8 source archive at $juce8_archive)"
fi
