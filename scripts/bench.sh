#!/usr/bin/env bash
# The benchmarks (not part of the test suite): the voice against its
# straightforward baseline, whole blocks, the drive stage, the wavetable
# build, then QEL TILVAR next to Debian's synthv1 and ZynAddSubFX in one host
# process (and next to another build of it, a bundle named by
# QEL_BASELINE_BUNDLE), and what the open editor costs its host on a virtual
# display.
set -euo pipefail
cd "$(dirname "$0")/.."

# The peers tilvar-peer measures QEL TILVAR next to.
scripts/install-deps.sh synthv1-lv2 zynaddsubfx-lv2
scripts/build.sh

build_dir="${QEL_BUILD_DIR:-build}"
"$build_dir/bench/qel_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
peer_options=()
[ -z "${QEL_BASELINE_BUNDLE:-}" ] || peer_options=(--baseline "$QEL_BASELINE_BUNDLE")
"$build_dir/tools/tilvar-peer" "${peer_options[@]}"
xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/tools/snapshot/tilvar-editor-cost"
