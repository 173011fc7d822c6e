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
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
  elif command -v sudo >/dev/null; then
    SUDO="sudo"
  else
    echo "setup: installing needs root; run this as root, or install sudo" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Without the vector art the game still runs on the emoji font, so a failed download warns
# instead of stopping the build.
"$(dirname "$0")/emoji-set.sh" || echo "setup: warning: no vector emoji; the game draws them from the emoji font" >&2
