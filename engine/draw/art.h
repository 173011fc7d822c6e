#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/draw/image.h"

namespace eng {

// Shapes are rasterized on the CPU, anti-aliased by coverage, and composited src-over onto
// the target. Coordinates are image pixels, bottom-up; pixel (x, y) covers [x, x+1) x [y, y+1).
// The outline lies inside the shape's edge (outlineWidth pixels deep), so a shape never
// grows past the box it was given; the fill covers what the outline leaves.
struct ShapeStyle {
    Color fill{1, 1, 1, 1};
    bool hasFill = true;
    Color outline{0, 0, 0, 1};
    float outlineWidth = 0;  // pixels; 0 = no outline
};

void drawRect(Image&, float x, float y, float w, float h, const ShapeStyle&);
// radius is clamped to half the shorter side.
void drawRoundedRect(Image&, float x, float y, float w, float h, float radius, const ShapeStyle&);
void drawEllipse(Image&, float cx, float cy, float rx, float ry, const ShapeStyle&);
// Any simple polygon (even-odd rule for self-crossing ones); fewer than 3 points draws nothing.
void drawPolygon(Image&, const std::vector<std::pair<float, float>>& pts, const ShapeStyle&);
// width in pixels; round caps of radius width / 2 at both ends.
void drawThickLine(Image&, float x0, float y0, float x1, float y1, float width, Color c);

// A transparent w x h image holding one shape that fills it:
//   "rect", "roundrect" (corner `radius`), "ellipse" (inscribed), "polygon" (`pts` in image
//   pixels, bottom-up), "line" (from pts[0] to pts[1], default a horizontal line through the
//   middle; drawn in the fill colour, outlineWidth thick or the full height when 0; the
//   caps stay inside the image).
// Throws std::invalid_argument for an unknown kind; empty Image when w or h <= 0.
Image makeShapeImage(const std::string& kind, int w, int h, const ShapeStyle&, float radius = 0,
                     const std::vector<std::pair<float, float>>& pts = {});

// An emoji drawn into a sizePx x sizePx box: from the vector art at that size when the set has
// it (engine/draw/emoji_svg.h), else from Noto Color Emoji's bitmap scaled to fit (aspect kept,
// centred); the art has the same size and place either way. Empty Image when neither source
// has anything to draw.
Image renderEmoji(const std::string& utf8, int sizePx);

struct TextStyle {
    int sizePx = 32;  // font size in pixels (em)
    Color color{1, 1, 1, 1};
    bool bold = false;
    int wrapWidthPx = 0;  // 0 = no wrap
    enum Align { Left, Center, Right } align = Center;
    float lineSpacing = 1.15f;  // baseline-to-baseline distance, in multiples of sizePx
};

// Text with colour emoji inline. Plain runs use Noto Sans (DejaVu Sans for glyphs it lacks,
// or when it is missing); emoji runs are drawn at the text's size (as renderEmoji does), centred
// on the line. Word-wrapped to wrapWidthPx ('\n' always breaks; a word wider than the wrap width
// is split), each line aligned. The image is as wide as the widest line and tall enough for
// every line's ascent and descent. Empty Image for empty text or when no font is found.
Image renderText(const std::string& utf8, const TextStyle&);

// Full path of a font file: $TRICKBOX_FONT_DIR first, then /usr/share/fonts/truetype/noto/
// and /usr/share/fonts/truetype/dejavu/. Empty string when not found.
std::string findFont(const std::string& file);

}  // namespace eng
