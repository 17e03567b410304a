#!/usr/bin/env bash
# Renders the demo phrase once per factory preset into out/demo/, with the
# render command of the build (run scripts/build.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${QEL_BUILD_DIR:-build}"
render="$build_dir/tools/tilvar-render"
out_dir="out/demo"

if [ ! -x "$render" ]; then
  echo "render-demo: no $render; build first with scripts/build.sh" >&2
  exit 1
fi

presets=("VA Start" "FM Zone" "Slow Traveler" "Organ End")
mkdir -p "$out_dir"

for i in "${!presets[@]}"; do
  preset="${presets[$i]}"
  slug="$(echo "$preset" | tr '[:upper:] ' '[:lower:]-')"
  "$render" --preset "$preset" --out "$out_dir/$(printf '%02d' $((i + 1)))-$slug.wav"
done

echo "Demo renders: $PWD/$out_dir"
