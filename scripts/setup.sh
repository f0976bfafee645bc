#!/usr/bin/env bash
# Installs every Debian package that building, running and testing orbek needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain and test tools
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev valgrind strace time
  # crash reports name code locations with elfutils' libdw
  libdw-dev
  # runtime libraries
  libsdl2-dev libsdl2-mixer-dev libvorbis-dev libfluidsynth-dev libjack-jackd2-dev timgm6mb-soundfont
  libimgui-dev libepoxy-dev libgtk-3-dev libgtkmm-3.0-dev libssl-dev libpng-dev
  # headless display, offscreen OpenGL and reference decoders for the tests
  xvfb xauth libgl1-mesa-dri libegl-mesa0 imagemagick netpbm ffmpeg sox libsox-fmt-all
)

# "setup.sh fuzz" adds the fuzzing toolchain: clang 14 cannot compile std::source_location with
# GCC 12's library, so the fuzz targets are built with clang 16 and its libFuzzer runtime.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing; run this script as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
