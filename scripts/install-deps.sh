#!/usr/bin/env bash
# Installs, from Debian's packages, everything polyreg needs to build, test, benchmark and run its
# demonstration under a virtual display. Run as root or with sudo available.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libopencv-dev ffmpeg nlohmann-json3-dev
  xvfb xdotool imagemagick x11-utils
  clang libclang-rt-14-dev
  libeigen3-dev liblapacke-dev
  python3 python3-numpy python3-pytest
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
