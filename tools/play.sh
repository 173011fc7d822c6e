#!/usr/bin/env bash
# `make play`: opens the game in a window. Extra arguments go to trickbox
# (e.g. tools/play.sh --autoplay, or --scene tests/content/scenes/showcase.json).
set -u
cd "$(dirname "$0")/.."
BIN="${BUILD:-build}/trickbox"
if [ ! -x "$BIN" ]; then
  echo "play: $BIN is missing; run 'make build' first" >&2
  exit 1
fi
if [ "$(uname -s)" = Linux ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  # trickbox says in one line why and how to run headless; that is the whole answer here.
  "$BIN" "$@"
  exit 0
fi
exec "$BIN" "$@"
