#!/usr/bin/env bash
# Draws the README's pictures of the factory presets: the demo phrase
# rendered once per preset by scripts/render-demo.sh (with the build's
# tilvar-render), then a spectrogram of each render, drawn by sox, into
# docs/presets/. Needs Debian's sox; not part of the set-up or the suite.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v sox >/dev/null; then
  echo "preset-pictures: needs sox (sudo apt-get install sox)" >&2
  exit 1
fi

scripts/render-demo.sh

pictures="docs/presets"
mkdir -p "$pictures"
for render in out/demo/*.wav; do
  name="$(basename "$render" .wav)"
  # The channels carry the same voices, so the left one is the sound; up to
  # 8 kHz, where the engines' harmonics tell them apart, on an 80 dB scale, in a
  # picture of 800 x 300 (the axes and the scale take 144 x 98).
  sox "$render" -n remix 1 rate 16k \
    spectrogram -x 656 -y 202 -z 80 -t "QEL TILVAR: the demo phrase, ${name#??-}" -c "scripts/preset-pictures.sh" \
    -o "$pictures/$name.png"
  echo "Picture: $pictures/$name.png"
done
