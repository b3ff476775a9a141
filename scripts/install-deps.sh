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
  assimp-utils libxml2-utils clang libclang-rt-14-dev \
  libpng-dev libdeflate-dev nlohmann-json3-dev blender python3-numpy
# Node.js and npm run the glTF validator; a machine that has them from elsewhere keeps
# its own (Debian's npm would conflict with a Node.js that bundles npm).
command -v node > /dev/null || $SUDO apt-get install -y --no-install-recommends nodejs
command -v npm > /dev/null || $SUDO apt-get install -y --no-install-recommends npm
npm ci --prefix "$(dirname "$0")/../tests/gltf" --no-audit --no-fund
