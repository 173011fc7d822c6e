#pragma once
#include <string>

#include "engine/draw/image.h"

namespace eng {

// Vector emoji: Noto Emoji art, one SVG file per emoji, installed by tools/emoji-set.sh.

// The emoji's file name in the set (without ".svg"): each code point in lower-case hex, at
// least four digits, U+FE0F left out, joined by '-' ("⏮️" -> "23ee", "👨‍👩‍👧" ->
// "1f468-200d-1f469-200d-1f467"). Empty for empty or malformed UTF-8.
std::string emojiKey(const std::string& utf8);

// Where the set is looked for: $TRICKBOX_EMOJI_DIR, else $XDG_CACHE_HOME (when absolute) or
// ~/.cache, then trickbox/emoji/noto-<version>. The folder may not exist.
std::string emojiSetDir();
bool emojiSetInstalled();

// The emoji's art drawn into a side x side square, transparent around it. Empty when the set
// is missing or lacks the emoji. Cached by (file, side); safe from any thread.
Image vectorEmoji(const std::string& utf8, int side);

// An SVG document fitted into w x h (aspect kept, centred). Empty when it does not parse.
Image rasterizeSvg(const std::string& svg, int w, int h);

// Points every <use> that targets a bare <use> (one with only href and id) at the end of that
// chain, which draws the same. librsvg drops a clip path whose <use> goes through another <use>,
// and the Noto art clips the shading of hands and faces that way.
std::string collapseUseChains(const std::string& svg);

}  // namespace eng
