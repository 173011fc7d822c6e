#!/usr/bin/env bash
# Installs the vector emoji art: Noto Emoji (Apache 2.0, by Google) as packaged in
# @iconify-json/noto on the npm registry, split into one SVG file per emoji
# (<key>.svg, key = the code points in lower-case hex without U+FE0F, joined by '-').
# Goes to $TRICKBOX_EMOJI_DIR, else ${XDG_CACHE_HOME:-~/.cache}/trickbox/emoji/noto-<version>;
# the engine looks in the same place. Does nothing when the folder is already there.
set -euo pipefail
VERSION=1.2.9
SHA256=3e918d88fc945c0bb3d468dbace6f88caef67f01c9f0e7bcae0915a042e8f1ad
URL="https://registry.npmjs.org/@iconify-json/noto/-/noto-$VERSION.tgz"

if [ -n "${TRICKBOX_EMOJI_DIR:-}" ]; then
  dest=$TRICKBOX_EMOJI_DIR
else
  cache=${XDG_CACHE_HOME:-}
  home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
  [ "${cache:0:1}" = / ] || cache="${home:-.}/.cache"
  dest="$cache/trickbox/emoji/noto-$VERSION"
fi
[ -d "$dest" ] && exit 0

for tool in curl jq sha256sum tar; do
  command -v "$tool" >/dev/null || { echo "emoji-set: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "emoji-set: fetching $URL"
fetch() { curl -fsSL --retry 2 --connect-timeout 20 --max-time 300 -o "$work/pkg.tgz" "$@" "$URL"; }
# The bytes are pinned by their SHA-256 below, so a machine whose TLS is intercepted by a proxy
# this system does not trust (curl exit 60) may still fetch them: what is installed cannot differ.
rc=0; fetch 2>/dev/null || rc=$?
if [ "$rc" -eq 60 ]; then
  echo "emoji-set: this system does not trust the registry's certificate; fetching anyway, the checksum decides"
  fetch --insecure
elif [ "$rc" -ne 0 ]; then
  fetch
fi
if ! echo "$SHA256  $work/pkg.tgz" | sha256sum -c --quiet - >/dev/null 2>&1; then
  echo "emoji-set: $URL does not have the expected checksum; not installed" >&2
  exit 1
fi
tar -xzf "$work/pkg.tgz" -C "$work" package/icons.json package/chars.json
mkdir -p "$work/set"
# One line per emoji: key, a tab, the whole SVG document. Keys are checked before they name a
# file; the bodies hold no tabs or newlines, and any that appeared would become spaces.
jq -r --slurpfile icons "$work/package/icons.json" '
  $icons[0] as $set
  | to_entries[]
  | select(.key | test("^[0-9a-f]{2,6}(-[0-9a-f]{2,6})*$"))
  | .key as $key
  | ($set.icons[.value] // $set.icons[$set.aliases[.value].parent // ""]) as $icon
  | select($icon != null)
  | "\($key)\t<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"\($icon.left // 0) \($icon.top // 0) \($icon.width // $set.width // 16) \($icon.height // $set.height // 16)\">\($icon.body | gsub("[\t\r\n]"; " "))</svg>"
' "$work/package/chars.json" |
  awk -v dir="$work/set" '{
    tab = index($0, "\t"); f = dir "/" substr($0, 1, tab - 1) ".svg"
    print substr($0, tab + 1) > f; close(f)
  }'
count=$(find "$work/set" -name '*.svg' | wc -l)
if [ "$count" -lt 1000 ]; then
  echo "emoji-set: only $count emoji came out of the package; not installed" >&2
  exit 1
fi
mkdir -p "$(dirname "$dest")"
# Whole or not at all: the engine takes the folder's presence to mean the set is complete.
mv "$work/set" "$dest.partial.$$"
mv -T "$dest.partial.$$" "$dest"
echo "emoji-set: $count emoji in $dest"
