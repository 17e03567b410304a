#!/usr/bin/env bash
# Builds everything and makes the Debian package (VST3, LV2, standalone app)
# in out/, then checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${QEL_BUILD_DIR:-build}"
scripts/build.sh
mkdir -p out
cpack --config "$build_dir/CPackConfig.cmake" -B out/package
mv out/package/*.deb out/
rm -rf out/package
deb=$(ls -t out/*.deb | head -n 1)
lintian --fail-on error "$deb"
echo "Package: $deb"
