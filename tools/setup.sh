#!/usr/bin/env bash
# Installs the Debian packages the build and the game need (make and the compiler among them),
# only those missing, then the vector emoji art (tools/emoji-set.sh).
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev librsvg2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-color-emoji fonts-noto-core fonts-dejavu-core
  curl ca-certificates jq
)
"$(dirname "$0")/apt-install.sh" setup "${PKGS[@]}"
# Without the vector art the game still runs on the emoji font, so a failed download warns
# instead of stopping the build.
"$(dirname "$0")/emoji-set.sh" || echo "setup: warning: no vector emoji; the game draws them from the emoji font" >&2
