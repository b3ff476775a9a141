#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian's packages.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  cmake g++ make pkg-config libgtest-dev \
  libgl-dev libglu1-mesa-dev freeglut3-dev libx11-dev libosmesa6-dev \
  libdevil-dev lib3ds-dev \
  xvfb xauth xfonts-base xdotool x11-utils x11-apps imagemagick \
  assimp-utils libxml2-utils clang libclang-rt-14-dev
