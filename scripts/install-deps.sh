#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, and any
# further package named on the command line (the benchmarks' peer, say).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libxtst-dev
  libgl-dev libglu1-mesa-dev
  xvfb xauth fonts-dejavu-core
  lv2-dev liblilv-dev
  libjack-jackd2-dev
  lilv-utils sordi dpkg-dev file lintian
  # The GTK host test (tests/host/gui/): the host, a JACK server, a window
  # manager, and the tools that click, type and read the screen.
  jalv jackd2 openbox xdotool x11-utils x11-apps python3
  "$@"
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  # jackd2 asks whether to let JACK run at real-time priority; the tests'
  # server runs without it, so the answer is no and nothing is asked.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
