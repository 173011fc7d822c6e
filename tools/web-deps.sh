#!/usr/bin/env bash
# web-deps.sh [PREFIX] — builds the game's libraries for the web (WebAssembly, Debian's Emscripten)
# from Debian's source packages into PREFIX, once: a finished prefix carries a stamp of this
# script and is reused. Prints the prefix on its last line.
#
# The toolchain's own ports download their sources, which cannot happen here, so each library
# comes from `apt-get source` at a pinned version (tools/setup-web.sh adds the source lines).
# Default PREFIX: ${XDG_CACHE_HOME:-~/.cache}/trickbox/web-deps/<stamp> (about 11 MB; a changed script
# builds a new one beside the old, which may be deleted). JOBS sets make's -j (4).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stamp=$(sha256sum "$0" | cut -c1-12)
cache=${XDG_CACHE_HOME:-$HOME/.cache}
[[ $cache == /* ]] || cache=$HOME/.cache
prefix=${1:-$cache/trickbox/web-deps/$stamp}
jobs=${JOBS:-4}
done_already() { [ -f "$prefix/.done" ] && [ "$(cat "$prefix/.done")" = "$stamp" ]; }
if done_already; then
  echo "$prefix"
  exit 0
fi
# Two builds at once (two work trees) would write one prefix: the second waits, then reuses it.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if done_already; then
  echo "$prefix"
  exit 0
fi
command -v emcc >/dev/null || { echo "web-deps: emcc not found; run tools/setup-web.sh" >&2; exit 1; }
# Optimised builds need the toolchain's JavaScript modules, which sit in Debian's Node path;
# a Node from elsewhere does not look there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Versions the Debian 12 mirror serves as source; the newest security upload of a package is
# not always there, so these are pinned to ones that are. A pin the mirror has dropped falls
# back to its current version of the package, with a word.
SOURCES=(
  "zlib=1:1.2.13.dfsg-1"
  "libpng1.6=1.6.39-2+deb12u5"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libsdl2-image=2.6.3+dfsg-1"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "sqlite3=3.40.1-2+deb12u2"
  "box2d=2.4.1-3"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/trickbox-web-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
say() { echo "web-deps: $*" >&2; }
# A step's output goes to the log; on failure its tail is shown.
run() {
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $*"
    tail -n 40 "$log" >&2
    exit 1
  fi
}

cd "$work"
for s in "${SOURCES[@]}"; do
  name=${s%%=*}
  say "fetching $s"
  if ! (mkdir -p "src-$name" && cd "src-$name" && apt-get source -qq "$s" >>"$log" 2>&1); then
    say "$s is not on the mirror; taking its current $name"
    rm -rf "src-$name" && mkdir -p "src-$name"
    (cd "src-$name" && run apt-get source -qq "$name")
  fi
done
srcdir() { find "$work/src-$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

# Every CMake build: static, for the web, installed into the prefix, found there by the next.
cmake_lib() {
  local name=$1; shift
  local src
  src=$(srcdir "$name")
  say "building $name"
  run emcmake cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$work/build-$name" -j "$jobs"
  run cmake --install "$work/build-$name"
}

# zlib: its CMake build fails on Debian's repacked tree; the configure script works.
say "building zlib"
(cd "$(srcdir zlib)" && run env CHOST=wasm32 emconfigure ./configure --static --prefix="$prefix" &&
  run emmake make -j "$jobs" libz.a && run emmake make install)

cmake_lib libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DSKIP_INSTALL_PROGRAMS=ON

# FreeType with PNG for the colour emoji font's bitmaps; no HarfBuzz (the game's text is
# left-to-right Latin), no bzip2 or Brotli.
cmake_lib freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include"

# SDL2 without threads: the page runs on the browser's main loop.
cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF

sdl=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
cmake_lib libsdl2-ttf "${sdl[@]}" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
# Pictures are PNG; the rest of SDL_image's formats are left out.
cmake_lib libsdl2-image "${sdl[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_BMP=ON \
  -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
# Every sound is synthesized into memory: the mixer needs no decoders.
cmake_lib libsdl2-mixer "${sdl[@]}" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF

cmake_lib box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

# SQLite: Debian ships the full tree, so the amalgamation is generated natively (tclsh), then
# compiled for the web. One thread, no extensions to load.
say "building sqlite3"
(cd "$(srcdir sqlite3)" && mkdir -p native && cd native && run ../configure --disable-tcl && run make sqlite3.c sqlite3.h &&
  run emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 &&
  run emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h "$prefix/include/")

# nlohmann/json is headers only: Debian's own, as the desktop build uses.
cp -r /usr/include/nlohmann "$prefix/include/"

echo "$stamp" >"$prefix/.done"
say "done"
echo "$prefix"
