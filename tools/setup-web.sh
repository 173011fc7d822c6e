#!/usr/bin/env bash
# Installs what the web build needs: Debian's Emscripten, the tools that unpack and prepare
# Debian source packages, and source lines for apt so `apt-get source` can fetch the
# libraries tools/web-deps.sh builds. With --test, also Chromium for `make web-test`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/setup.sh"
# Source lines beside the binary ones the system already has (same mirror, same suites).
src=/etc/apt/sources.list.d/trickbox-web-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "setup-web: adding Debian source lines ($src)"
  body="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"
  if [ "$(id -u)" -eq 0 ]; then printf '%s' "$body" >"$src"; else printf '%s' "$body" | sudo tee "$src" >/dev/null; fi
  # apt-install.sh updates only when something is missing; the new lines need an update now.
  if [ "$(id -u)" -eq 0 ]; then apt-get update -qq; else sudo apt-get update -qq; fi
fi
PKGS=(emscripten dpkg-dev tcl xz-utils python3 fonts-noto-core fonts-dejavu-core fonts-noto-color-emoji)
if [ "${1:-}" = "--test" ]; then
  PKGS+=(chromium)
  # A Node from elsewhere brings its own npm, which Debian's package would fight.
  command -v npm >/dev/null || PKGS+=(npm)
fi
"$here/apt-install.sh" setup-web "${PKGS[@]}"
