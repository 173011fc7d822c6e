/*
 * Draws antialiased shapes into images and renders emoji and wrapped text. Each shape is described
 * by signed distance functions, which rasterize samples to decide between fill, outline and a
 * blend at the edges. Emoji come from vectorEmoji first and from the colour font's bitmap if that
 * gives nothing. Text is decoded, split into words, measured and broken into lines before any
 * drawing, because the image size follows from the finished layout. Opened fonts and emoji bitmaps
 * are cached for the life of the process, and the code that reaches them holds ttfMutex.
 */
#include "engine/draw/art.h"

#include "engine/core/utf8.h"
#include "engine/draw/emoji_svg.h"

#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace eng {

// ---------------------------------------------------------------------------------------
// Shapes

namespace {

// 4 per axis makes 16 samples per edge pixel, so coverage moves in steps of 1/16.
constexpr int kSub = 4;  // supersamples per axis on edge pixels
constexpr float kInf = std::numeric_limits<float>::infinity();
// A pixel whose centre is this far from every boundary (exact distance) is uniform: half
// its diagonal plus a little.
constexpr float kExactMargin = 0.75f;
// The ellipse distance is a first-order estimate, so look further before trusting it.
constexpr float kEllipseMargin = 1.5f;

// Bounds of a shape's outer edge in pixels. Outlines lie inside that edge, so they need no extra
// room.
struct Box {
    float x0, y0, x1, y1;
};

// Fills the pixels of `box` covered by the shape: `outer` is the signed distance to the
// shape's edge (negative inside), `inner` the signed distance to the edge of the fill
// (only used with an outline). Samples with outer < 0 and inner < 0 take the fill,
// samples with outer < 0 only take the outline. With `exact` distances (they change by at
// most one per pixel) whole spans far from any edge are classified from one sample.
template <class Outer, class Inner>
void rasterize(Image& img, Box box, const ShapeStyle& st, float margin, bool exact, Outer outer, Inner inner) {
    bool hasOutline = st.outlineWidth > 0;
    if (!st.hasFill && !hasOutline) return;
    // One spare pixel is added on each side and the result is cut to the image: x from 2.3 to 7.2
    // scans columns 1 to 8. A shape wholly outside the image leaves an empty range and draws
    // nothing.
    int px0 = std::max(0, int(std::floor(box.x0)) - 1), py0 = std::max(0, int(std::floor(box.y0)) - 1);
    int px1 = std::min(img.width, int(std::ceil(box.x1)) + 1), py1 = std::min(img.height, int(std::ceil(box.y1)) + 1);

    // Premultiplied colours of the two regions, and their bytes for opaque fast paths.
    Color fc = st.hasFill ? st.fill : Color{0, 0, 0, 0};
    // A missing fill or outline becomes a fully transparent colour, so the code below can treat
    // both regions alike.
    Color oc = hasOutline ? st.outline : Color{0, 0, 0, 0};
    // Colours are multiplied by alpha so that weighted sums of fill and outline at an edge mix
    // correctly. The byte versions below are made from the unmultiplied colours, since they are
    // stored directly.
    auto premul = [](Color c, float out[4]) {
        float a = std::clamp(c.a, 0.0f, 1.0f);
        out[0] = std::clamp(c.r, 0.0f, 1.0f) * a;
        out[1] = std::clamp(c.g, 0.0f, 1.0f) * a;
        out[2] = std::clamp(c.b, 0.0f, 1.0f) * a;
        out[3] = a;
    };
    float f[4], o[4];
    premul(fc, f);
    premul(oc, o);
    Rgba8 f8 = toRgba8(fc), o8 = toRgba8(oc);
    constexpr float kInvSamples = 1.0f / (kSub * kSub);

    // Writes a fully covered pixel. A transparent region returns early, so the hole of an outline
    // without fill keeps what the image already had. Opaque colour, or an empty destination pixel,
    // needs no blending and is stored directly.
    auto solid = [&](int x, int y, bool fillRegion) {
        const float* c = fillRegion ? f : o;
        if (c[3] <= 0) return;
        uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        if (c[3] >= 1 || p[3] == 0) {
            Rgba8 b = fillRegion ? f8 : o8;
            p[0] = b.r, p[1] = b.g, p[2] = b.b, p[3] = b.a;
        } else {
            blendPixelPremul(img, x, y, c[0], c[1], c[2], c[3]);
        }
    };

    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1;) {
            float cx = x + 0.5f, cy = y + 0.5f;
            float d = outer(cx, cy);
            if (d >= margin) {
                // An exact distance drops by at most one per pixel, so the pixels skipped are
                // surely outside too: with d = 5 and margin 0.75 the step is int(4.25) + 1 = 5,
                // and the last one skipped is still at least 1 away. Estimated distances move one
                // pixel at a time.
                x += exact ? std::max(1, int(d - margin) + 1) : 1;
                continue;
            }
            // Without an outline the outer distance stands in for the inner one, so di < 0 picks
            // the fill everywhere inside.
            float di = hasOutline ? inner(cx, cy) : d;
            // A pixel needs sampling near either boundary: the outside edge, or the line between
            // outline and fill.
            bool edge = std::abs(d) < margin || (hasOutline && std::abs(di) < margin);
            if (!edge) {
                // Every pixel whose centre is within `run` stays on this side of both edges.
                int run = 1;
                if (exact) {
                    // The nearer of the two edges limits the run, or a long fill span could run
                    // over the start of the outline.
                    float room = hasOutline ? std::min(std::abs(d), std::abs(di)) : std::abs(d);
                    run = std::max(1, int(room - margin) + 1);
                }
                for (int end = std::min(px1, x + run); x < end; ++x) solid(x, y, di < 0);
                continue;
            }
            // nf counts samples in the fill and no those in the outline; samples outside the shape
            // count for neither, which lowers the resulting alpha.
            int nf = 0, no = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                float yy = y + (sy + 0.5f) / kSub;
                for (int sx = 0; sx < kSub; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875
                    // within the pixel, so none lies on the pixel's border.
                    float xx = x + (sx + 0.5f) / kSub;
                    if (outer(xx, yy) >= 0) continue;
                    if (!hasOutline || inner(xx, yy) < 0)
                        ++nf;
                    else
                        ++no;
                }
            }
            // All 16 samples in one region means the pixel only came near an edge, so it can take
            // the direct path.
            if (nf + no == kSub * kSub && (nf == 0 || no == 0)) {
                solid(x, y, nf > 0);
            } else if (nf + no > 0) {
                // With 6 fill and 4 outline samples the weights are 0.375 and 0.25; for opaque
                // colours the pixel is laid on with alpha 0.625. Both regions go down in one
                // blend, since two blends in turn would let the background show through between
                // them.
                float wf = nf * kInvSamples, wo = no * kInvSamples;
                blendPixelPremul(img, x, y, f[0] * wf + o[0] * wo, f[1] * wf + o[1] * wo, f[2] * wf + o[2] * wo,
                                 f[3] * wf + o[3] * wo);
            }
            ++x;
        }
    }
}

// std::hypot guards against overflow we cannot have here and is several times slower.
inline float len(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance to a rectangle with half sizes hx and hy and corner radius r. Folding with abs
// handles one quadrant for all four. For half sizes 10 and 6 and r = 2, a point 12 to the right of
// the centre has qx = 4 and qy = -4, giving 4 + 0 - 2 = 2 outside; the centre gives 0 - 4 - 2 =
// -6, its distance to the nearest side.
float roundRectDistance(float x, float y, float cx, float cy, float hx, float hy, float r) {
    float qx = std::abs(x - cx) - hx + r, qy = std::abs(y - cy) - hy + r;
    return len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// First-order signed distance to an axis-aligned ellipse; exact for circles.
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
    float px = std::abs(x - cx), py = std::abs(y - cy);
    // k0 is 1 on the ellipse, below 1 inside and above 1 outside, which gives the result its sign.
    // For radius 5 and a point 10 from the centre, k0 = 2 and k1 = 0.4, so the result is 2 * 1 /
    // 0.4 = 5.
    float k0 = len(px / rx, py / ry);
    float k1 = len(px / (rx * rx), py / (ry * ry));
    // At the centre k1 is 0 and the division below would fail; the nearest edge is the smaller
    // radius away.
    if (k1 < 1e-12f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

// Squared distance to a segment, so that a caller comparing many segments needs only one square
// root at the end.
float segmentDistance2(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // t is the nearest point's place along the segment, held to 0..1 so points past an end measure
    // to that end. A segment of no length uses its start point.
    float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
    float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return ex * ex + ey * ey;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    return std::sqrt(segmentDistance2(px, py, ax, ay, bx, by));
}

}  // namespace

void drawRoundedRect(Image& img, float x, float y, float w, float h, float radius, const ShapeStyle& st) {
    // A negative size extends the other way: x = 10 with w = -4 becomes x = 6 with w = 4.
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    if (w <= 0 || h <= 0) return;
    float hx = w * 0.5f, hy = h * 0.5f, cx = x + hx, cy = y + hy;
    // No more than half the shorter side, so an oversized radius gives fully rounded ends rather
    // than a broken shape.
    float r = std::clamp(radius, 0.0f, std::min(hx, hy));
    float ow = st.outlineWidth;
    auto outer = [=](float px, float py) { return roundRectDistance(px, py, cx, cy, hx, hy, r); };
    // Adding the outline width moves the edge inwards by that much: with a width of 3, points less
    // than 3 inside the shape are outline and deeper ones are fill.
    auto inner = [=](float px, float py) { return roundRectDistance(px, py, cx, cy, hx, hy, r) + ow; };
    rasterize(img, {x, y, x + w, y + h}, st, kExactMargin, true, outer, inner);
}

void drawRect(Image& img, float x, float y, float w, float h, const ShapeStyle& st) {
    // Radius 0 leaves square corners, and negative sizes are handled there too.
    drawRoundedRect(img, x, y, w, h, 0, st);
}

void drawEllipse(Image& img, float cx, float cy, float rx, float ry, const ShapeStyle& st) {
    rx = std::abs(rx), ry = std::abs(ry);
    if (rx <= 0 || ry <= 0) return;
    // The fill is an ellipse of its own with both radii reduced. If the outline uses up either
    // radius, inner returns infinity and the whole inside is drawn as outline.
    float irx = rx - st.outlineWidth, iry = ry - st.outlineWidth;
    auto outer = [=](float px, float py) { return ellipseDistance(px, py, cx, cy, rx, ry); };
    auto inner = [=](float px, float py) {
        return (irx > 0 && iry > 0) ? ellipseDistance(px, py, cx, cy, irx, iry) : kInf;
    };
    // The distance is only an estimate unless the radii are equal, so spans are not skipped and
    // the wider margin is used.
    rasterize(img, {cx - rx, cy - ry, cx + rx, cy + ry}, st, kEllipseMargin, false, outer, inner);
}

void drawPolygon(Image& img, const std::vector<std::pair<float, float>>& pts, const ShapeStyle& st) {
    if (pts.size() < 3) return;
    // Starts inside out, so the first point sets all four bounds.
    Box box{kInf, kInf, -kInf, -kInf};
    for (auto [px, py] : pts) {
        box.x0 = std::min(box.x0, px), box.y0 = std::min(box.y0, py);
        box.x1 = std::max(box.x1, px), box.y1 = std::max(box.y1, py);
    }
    // Distance to the nearest side, with the sign from counting how many sides a ray to the right
    // crosses. Where a polygon overlaps itself an even count is outside, so such areas stay empty.
    auto outer = [&pts](float px, float py) {
        float best = kInf;
        bool inside = false;
        // j begins at the last point, so the side that closes the polygon is included and callers
        // need not repeat the first point.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            auto [ax, ay] = pts[j];
            auto [bx, by] = pts[i];
            best = std::min(best, segmentDistance2(px, py, ax, ay, bx, by));
            // One end must be above py and the other not, which counts a shared corner once and
            // skips level sides, so by - ay is never 0 in the division.
            if ((ay > py) != (by > py) && px < ax + (py - ay) * (bx - ax) / (by - ay)) inside = !inside;
        }
        best = std::sqrt(best);
        return inside ? -best : best;
    };
    float ow = st.outlineWidth;
    auto inner = [&outer, ow](float px, float py) { return outer(px, py) + ow; };
    rasterize(img, box, st, kExactMargin, true, outer, inner);
}

// Covers the points within half the width of the segment, so the ends are round and reach past the
// end points: from (10, 10) to (20, 10) at width 4 it spans x 8 to 22. Equal end points give a
// disc.
void drawThickLine(Image& img, float x0, float y0, float x1, float y1, float width, Color c) {
    float r = std::abs(width) * 0.5f;
    if (r <= 0) return;
    ShapeStyle st;
    st.fill = c;
    auto outer = [=](float px, float py) { return segmentDistance(px, py, x0, y0, x1, y1) - r; };
    Box box{std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r};
    rasterize(img, box, st, kExactMargin, true, outer, outer);
}

Image makeShapeImage(const std::string& kind, int w, int h, const ShapeStyle& st, float radius,
                     const std::vector<std::pair<float, float>>& pts) {
    static const char* const kKinds[] = {"rect", "roundrect", "ellipse", "polygon", "line"};
    // Checked before the size, so an unknown kind throws even when the image would be empty.
    if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds))
        throw std::invalid_argument("unknown shape kind \"" + kind + "\"");
    if (w <= 0 || h <= 0) return {};
    Image img(w, h);
    float fw = float(w), fh = float(h);
    if (kind == "rect") {
        drawRect(img, 0, 0, fw, fh, st);
    } else if (kind == "roundrect") {
        drawRoundedRect(img, 0, 0, fw, fh, radius, st);
    } else if (kind == "ellipse") {
        drawEllipse(img, fw * 0.5f, fh * 0.5f, fw * 0.5f, fh * 0.5f, st);
    } else if (kind == "polygon") {
        drawPolygon(img, pts, st);
    } else {
        // For a line the outline width serves as its thickness, and the image height does when
        // none is set. The fill colour is preferred over the outline colour.
        float width = st.outlineWidth > 0 ? st.outlineWidth : fh;
        Color c = st.hasFill ? st.fill : st.outline;
        float r = width * 0.5f;
        // Only the first two points are used. With fewer, the line runs across the middle, drawn
        // in by r so its round ends fit: 100 x 10 at width 10 goes from x = 5 to 95. The max keeps
        // the end from falling left of the start in a narrow image.
        if (pts.size() >= 2)
            drawThickLine(img, pts[0].first, pts[0].second, pts[1].first, pts[1].second, width, c);
        else
            drawThickLine(img, r, fh * 0.5f, std::max(r, fw - r), fh * 0.5f, width, c);
    }
    return img;
}

// ---------------------------------------------------------------------------------------
// Fonts, emoji and text

namespace {

constexpr int kEmojiStrikePx = 109;  // the only bitmap size Noto Color Emoji has
// The font's bitmaps are 136 x 128 with the art in a centred 128 x 128 square. Vector art is
// drawn into that square, so a level looks, and erases, the same with either source.
constexpr int kEmojiArtPx = 128;
// The art's share of the bitmap's wider side: an output of 34 pixels gets art 32 wide.
constexpr float kEmojiArtShare = 128.0f / 136.0f;
constexpr const char* kEmojiFont = "NotoColorEmoji.ttf";

// SDL_ttf is not thread-safe; every use below holds this.
std::mutex& ttfMutex() {
    static std::mutex m;
    return m;
}

// True only for a regular file, after following symbolic links; a directory of that name does not
// count.
bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A failed start is remembered as well and not tried again. Call it with ttfMutex held.
bool ttfReady() {
    // Initialised once and kept for the life of the process.
    static bool ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ok;
}

// Opened fonts by (file, size); a failed open is remembered as nullptr.
TTF_Font* openFont(const std::string& file, int size) {
    // Never destroyed: the fonts stay open until the process ends.
    static auto& cache = *new std::map<std::pair<std::string, int>, TTF_Font*>;
    // Keyed by the name asked for, not the path found, so a font directory changed after the first
    // request has no effect on that name and size.
    auto key = std::make_pair(file, size);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    TTF_Font* font = nullptr;
    std::string path = findFont(file);
    if (!path.empty() && ttfReady()) font = TTF_OpenFont(path.c_str(), size);
    cache[key] = font;
    return font;
}

// The emoji string rendered at the font's own strike, cached per string.
const Image& emojiStrike(const std::string& utf8) {
    // Entries are not removed, and adding to an unordered_map leaves references to its elements
    // valid, so the returned reference survives later calls. Access to the map itself still needs
    // ttfMutex.
    static std::unordered_map<std::string, Image> cache;
    auto it = cache.find(utf8);
    if (it != cache.end()) return it->second;
    Image img;
    if (TTF_Font* font = openFont(kEmojiFont, kEmojiStrikePx)) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        img = imageFromSurface(s);
        if (s) SDL_FreeSurface(s);
    }
    return cache.emplace(utf8, std::move(img)).first->second;
}

// Malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t c = uint8_t(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            uint8_t cc = uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Moves on by one byte only, so a good character after a broken one is kept: E2 82 41
            // gives U+FFFD, U+FFFD and then 'A'.
            i += 1;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

// A first, coarse test by block; splitWords also asks the emoji font whether it has the glyph.
bool inEmojiRange(uint32_t cp) {
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF) ||
           (cp >= 0x2300 && cp <= 0x23FF) || cp == 0x3030 || cp == 0x303D || cp == 0x3297 || cp == 0x3299;
}

// Marks that attach to the emoji before them.
bool isEmojiModifier(uint32_t cp) {
    // The emoji presentation selector, the keycap mark, the skin tones and the tag characters used
    // in some flags.
    return cp == 0xFE0F || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F);
}

// Two of these in a row make one flag.
bool isRegionalIndicator(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

enum class Face { Primary, Fallback, Emoji };

// A run of text drawn with one face.
struct Run {
    Face face;
    std::string utf8;
    int width = 0;  // pixels at the output size
};

// One line of laid-out runs; x positions are relative to the line start.
struct PlacedRun {
    const Run* run;
    int x;
};

// Fonts for one renderText call, borrowed from openFont's cache and not closed here. Any of them
// may be null, but renderText goes on only with a primary or a fallback.
struct Fonts {
    TTF_Font* primary = nullptr;
    TTF_Font* fallback = nullptr;
    TTF_Font* emoji = nullptr;  // at the strike size
    float emojiScale = 1;       // output pixels per strike pixel
};

TTF_Font* faceFont(const Fonts& f, Face face) {
    return face == Face::Primary ? f.primary : face == Face::Fallback ? f.fallback : f.emoji;
}

int measureRun(const Fonts& f, const Run& r) {
    int w = 0, h = 0;
    // A run that cannot be measured takes no room in the layout.
    if (TTF_SizeUTF8(faceFont(f, r.face), r.utf8.c_str(), &w, &h) != 0) return 0;
    // Emoji are measured at the bitmap size and scaled: a strike width of 136 at text size 32
    // becomes 136 * 32 / 109, rounded to 40.
    return r.face == Face::Emoji ? int(std::lround(w * f.emojiScale)) : w;
}

// A word: the clusters between spaces, each cluster with its face. Kept as clusters so an
// over-long word can be split between them.
struct Cluster {
    Face face;
    std::string utf8;
};

using Word = std::vector<Cluster>;

// Splits a paragraph (no '\n') into words of clusters.
std::vector<Word> splitWords(const std::vector<uint32_t>& cps, const Fonts& f) {
    // Each space or tab opens a new word, so two spaces in a row leave an empty word between them.
    // The layout gives it a gap as well, which keeps repeated and leading spaces visible.
    std::vector<Word> words(1);
    size_t i = 0;
    while (i < cps.size()) {
        uint32_t cp = cps[i];
        if (cp == ' ' || cp == '\t') {
            words.emplace_back();
            ++i;
            continue;
        }
        uint32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
        // Looking at the next code point catches characters such as digits, which become emoji
        // only when a presentation or keycap mark follows.
        bool emoji = f.emoji && (inEmojiRange(cp) || next == 0xFE0F || next == 0x20E3) &&
                     TTF_GlyphIsProvided32(f.emoji, cp);
        Cluster c;
        if (emoji) {
            c.face = Face::Emoji;
            eng::utf8::append(c.utf8, cp);
            size_t j = i + 1;
            // Takes at most one partner, so four indicators in a row become two flags.
            if (isRegionalIndicator(cp) && j < cps.size() && isRegionalIndicator(cps[j])) eng::utf8::append(c.utf8, cps[j++]);
            // Gathers everything that belongs to one picture: marks, and any code point tied on by
            // a zero-width joiner. A family of three joined people thus stays one cluster. A
            // joiner at the very end of the text has no partner and is left for the text branch,
            // which drops it.
            for (;;) {
                if (j < cps.size() && isEmojiModifier(cps[j])) {
                    eng::utf8::append(c.utf8, cps[j++]);
                } else if (j + 1 < cps.size() && cps[j] == 0x200D) {
                    eng::utf8::append(c.utf8, cps[j]);
                    eng::utf8::append(c.utf8, cps[j + 1]);
                    j += 2;
                } else {
                    break;
                }
            }
            i = j;
        } else {
            ++i;
            if (cp == 0xFE0F || cp == 0x200D) continue;  // presentation marks with nothing to show
            bool primaryHas = f.primary && TTF_GlyphIsProvided32(f.primary, cp);
            // The fallback gets only what the primary lacks. These two lines never choose a face
            // whose font is null as long as one of the two text fonts is open.
            c.face = primaryHas || !f.fallback ? Face::Primary : Face::Fallback;
            if (!f.primary) c.face = Face::Fallback;
            eng::utf8::append(c.utf8, cp);
        }
        Word& w = words.back();
        // Adjacent text of one face grows into one cluster, while each emoji stays separate.
        if (!w.empty() && w.back().face == c.face && c.face != Face::Emoji)
            w.back().utf8 += c.utf8;
        else
            w.push_back(std::move(c));
    }
    return words;
}

// Runs of a word (merging clusters of one text face; each emoji is a run of its own, so it
// can be drawn from the vector set).
std::vector<Run> wordRuns(const Word& w, const Fonts& f) {
    std::vector<Run> runs;
    for (const Cluster& c : w) {
        if (!runs.empty() && runs.back().face == c.face && c.face != Face::Emoji)
            runs.back().utf8 += c.utf8;
        else
            runs.push_back({c.face, c.utf8, 0});
    }
    // Measured after merging, so the width is that of the whole string as it will be drawn, not a
    // sum of single characters.
    for (Run& r : runs) r.width = measureRun(f, r);
    return runs;
}

int runsWidth(const std::vector<Run>& runs) {
    int w = 0;
    for (const Run& r : runs) w += r.width;
    return w;
}

// Breaks an over-long word into pieces no wider than maxW (at least one character each).
std::vector<std::vector<Run>> splitLongWord(const Word& w, const Fonts& f, int maxW) {
    // Clusters of text faces were merged per face; split them back to characters.
    Word chars;
    for (const Cluster& c : w) {
        // An emoji cluster may hold several code points, and splitting it would break the picture
        // apart.
        if (c.face == Face::Emoji) {
            chars.push_back(c);
            continue;
        }
        for (uint32_t cp : decodeUtf8(c.utf8)) {
            Cluster one{c.face, {}};
            eng::utf8::append(one.utf8, cp);
            chars.push_back(std::move(one));
        }
    }
    std::vector<std::vector<Run>> pieces;
    Word cur;
    for (const Cluster& c : chars) {
        // Measures the whole candidate again for each character added. With characters 10 wide and
        // maxW 25, "abcde" gives "ab", "cd" and "e".
        Word trial = cur;
        trial.push_back(c);
        // The empty check lets a character wider than maxW stand as a piece of its own instead of
        // producing an empty piece before it.
        if (!cur.empty() && runsWidth(wordRuns(trial, f)) > maxW) {
            pieces.push_back(wordRuns(cur, f));
            cur.clear();
            cur.push_back(c);
        } else {
            cur = std::move(trial);
        }
    }
    if (!cur.empty()) pieces.push_back(wordRuns(cur, f));
    return pieces;
}

}  // namespace

std::string findFont(const std::string& file) {
    if (file.empty()) return {};
    // An absolute path is tested as given and never searched for elsewhere.
    if (file[0] == '/') return fileExists(file) ? file : std::string();
    std::vector<std::string> dirs;
    // The directory from the environment comes first, so its fonts win over system fonts of the
    // same name.
    if (const char* env = std::getenv("TRICKBOX_FONT_DIR"); env && *env) dirs.emplace_back(env);
    dirs.emplace_back("/usr/share/fonts/truetype/noto");
    dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
    for (const std::string& d : dirs) {
        std::string path = d + "/" + file;
        if (fileExists(path)) return path;
    }
    return {};
}

// The result is either a sizePx square with the picture centred on transparency, or an empty image
// if no source has it.
Image renderEmoji(const std::string& utf8, int sizePx) {
    if (utf8.empty() || sizePx <= 0) return {};
    // At sizePx 64 the art is 60 wide, which leaves 2 pixels on each side.
    int side = std::clamp(int(std::lround(sizePx * kEmojiArtShare)), 1, sizePx);
    Image art = vectorEmoji(utf8, side);
    if (!art.empty()) {
        Image out(sizePx, sizePx);
        blendOver(out, art, (sizePx - side) / 2, (sizePx - side) / 2);
        return out;
    }
    Image strike;
    {
        std::lock_guard lock(ttfMutex());
        // Copied while the lock is held, so the slower scaling below can run without blocking
        // other threads.
        strike = emojiStrike(utf8);
    }
    if (strike.empty()) return {};
    // The tighter side decides, which keeps the proportions: a 136 x 128 bitmap in a 68 square
    // becomes 68 x 64.
    float scale = std::min(float(sizePx) / strike.width, float(sizePx) / strike.height);
    int w = std::clamp(int(std::lround(strike.width * scale)), 1, sizePx);
    int h = std::clamp(int(std::lround(strike.height * scale)), 1, sizePx);
    Image out(sizePx, sizePx);
    blendOver(out, scaleImage(strike, w, h), (sizePx - w) / 2, (sizePx - h) / 2);
    return out;
}

Image renderText(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty() || style.sizePx <= 0) return {};
    // Held to the end, since the helpers below use the fonts and caches without locking. The mutex
    // is not recursive, so calling renderEmoji from here would deadlock.
    std::lock_guard lock(ttfMutex());
    Fonts f;
    f.primary = openFont(style.bold ? "NotoSans-Bold.ttf" : "NotoSans-Regular.ttf", style.sizePx);
    f.fallback = openFont(style.bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", style.sizePx);
    f.emoji = openFont(kEmojiFont, kEmojiStrikePx);
    f.emojiScale = float(style.sizePx) / kEmojiStrikePx;
    // Sets the line height, baseline and space width for the whole text, whichever faces its words
    // use.
    TTF_Font* lineFont = f.primary ? f.primary : f.fallback;
    if (!lineFont) return {};

    int spaceW = 0, dummy = 0;
    TTF_SizeUTF8(lineFont, " ", &spaceW, &dummy);
    // SDL_ttf reports the descent as a negative number; it is turned positive here.
    int ascent = TTF_FontAscent(lineFont), descent = -TTF_FontDescent(lineFont);
    int pitch = std::max(1, int(std::lround(style.sizePx * style.lineSpacing)));

    // Layout: lines of runs, each run owning its text.
    struct Line {
        std::vector<std::vector<Run>> words;  // words on this line, in order
        int width = 0;
    };
    std::vector<Line> lines;
    std::vector<uint32_t> cps = decodeUtf8(utf8);
    size_t start = 0;
    // The <= lets a final '\n' produce one more, empty line: "a\n" is two lines high.
    while (start <= cps.size()) {
        size_t end = std::find(cps.begin() + start, cps.end(), uint32_t('\n')) - cps.begin();
        std::vector<uint32_t> para(cps.begin() + start, cps.begin() + end);
        lines.emplace_back();
        for (const Word& w : splitWords(para, f)) {
            std::vector<std::vector<Run>> pieces{wordRuns(w, f)};
            if (style.wrapWidthPx > 0 && runsWidth(pieces[0]) > style.wrapWidthPx)
                pieces = splitLongWord(w, f, style.wrapWidthPx);
            for (size_t p = 0; p < pieces.size(); ++p) {
                int pw = runsWidth(pieces[p]);
                Line& line = lines.back();
                // Pieces of one split word join without a space.
                int gap = line.words.empty() ? 0 : (p == 0 ? spaceW : 0);
                // With a wrap width of 100, a line at 60, a space of 5 and a word of 40 make 105,
                // so the word opens a new line at width 40. The first word on a line is never
                // moved.
                if (style.wrapWidthPx > 0 && !line.words.empty() && line.width + gap + pw > style.wrapWidthPx) {
                    lines.emplace_back();
                    gap = 0;
                }
                // Fetched again because emplace_back may have moved the lines and left the earlier
                // reference dangling.
                Line& target = lines.back();
                target.width += gap + pw;
                // Drawing puts a space before each word but the first, so a piece that joins
                // without a gap must go into the previous word, or the drawn line would be wider
                // than its counted width.
                if (gap > 0 || target.words.empty())
                    target.words.push_back(std::move(pieces[p]));
                else
                    for (Run& r : pieces[p]) target.words.back().push_back(std::move(r));
            }
        }
        start = end + 1;
    }

    int width = 1;
    for (const Line& l : lines) width = std::max(width, l.width);
    int lineBox = ascent + descent;
    // Lines are one pitch apart and the last needs its full box: a box of 44 and a pitch of 40
    // make 124 for three lines.
    int height = lineBox + pitch * int(lines.size() - 1);
    Image out(width, height);

    Rgba8 fg = toRgba8(style.color);
    // Text gets its alpha through the font colour; emoji keep their own colours and have only
    // their alpha scaled by this.
    float alpha = std::clamp(style.color.a, 0.0f, 1.0f);
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        int lineTop = int(li) * pitch;  // rows from the top
        // Lines are placed against the widest line, not the wrap width; every alignment other than
        // left and right is centred.
        int x = style.align == TextStyle::Left     ? 0
                : style.align == TextStyle::Right ? width - line.width
                                                   : (width - line.width) / 2;
        for (size_t wi = 0; wi < line.words.size(); ++wi) {
            if (wi > 0) x += spaceW;
            for (const Run& r : line.words[wi]) {
                Image piece;
                int top = lineTop, left = x;
                if (r.face == Face::Emoji) {
                    int side = std::max(1, int(std::lround(kEmojiArtPx * f.emojiScale)));
                    piece = vectorEmoji(r.utf8, side);
                    if (!piece.empty()) {
                        // Centres the square art in the run's measured width, so vector and bitmap
                        // emoji take the same room.
                        left = x + (r.width - side) / 2;
                    } else if (const Image& strike = emojiStrike(r.utf8); !strike.empty()) {
                        int ew = std::max(1, int(std::lround(strike.width * f.emojiScale)));
                        int eh = std::max(1, int(std::lround(strike.height * f.emojiScale)));
                        piece = scaleImage(strike, ew, eh);
                    }
                    if (alpha < 1)
                        for (size_t i = 3; i < piece.rgba.size(); i += 4)
                            piece.rgba[i] = uint8_t(std::lround(piece.rgba[i] * alpha));
                    // Emoji are centred in the line box rather than set on the baseline.
                    top = lineTop + (lineBox - piece.height) / 2;
                } else {
                    TTF_Font* font = faceFont(f, r.face);
                    SDL_Surface* s = TTF_RenderUTF8_Blended(font, r.utf8.c_str(), SDL_Color{fg.r, fg.g, fg.b, fg.a});
                    piece = imageFromSurface(s);
                    if (s) SDL_FreeSurface(s);
                    // With a line ascent of 30 and a face ascent of 26, the piece starts 4 rows
                    // lower and the baselines meet.
                    top = lineTop + ascent - TTF_FontAscent(font);  // share the baseline
                }
                // top counts down from the upper edge, while the y passed here counts from the
                // bottom: height 60, top 20 and a piece 15 high give 25.
                if (!piece.empty()) blendOver(out, piece, left, height - top - piece.height);
                // Advances by the measured width even if the piece is empty or of another width,
                // so the drawing keeps to the layout.
                x += r.width;
            }
        }
    }
    return out;
}

}  // namespace eng
