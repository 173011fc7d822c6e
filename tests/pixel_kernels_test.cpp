/*
 * Runs the brush, colour conversion, counting and restore kernels on small in-memory textures and
 * checks the resulting bytes, counts and rectangles. The kernels write in place, so brush tests
 * copy the texture before the stroke and derive the changed pixels from that copy. Those are
 * compared with sets worked out by arithmetic, with a distance test, or with a second copy painted
 * by a slow reference brush. The variants that split work into bands or jobs are held to the same
 * results as the plain calls or a plain scan.
 */
#include "game/erase/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

using erase::BrushRect;
using erase::kErasedMarker;
using erase::Rgba8Px;

namespace {

// The default fill. Its alpha is not zero, so erasing writes it, and its colour differs from the
// marker and from kRed, so a write shows up as a change.
constexpr Rgba8Px kOpaque{200, 120, 40, 255};
constexpr Rgba8Px kRed{255, 0, 0, 255};

// Owns its pixels as rows of four bytes each, so copying a Texture gives an independent snapshot.
// Neither at nor set checks bounds; callers must stay within w and h.
struct Texture {
    int w, h;
    std::vector<uint8_t> px;
    Texture(int w_, int h_, Rgba8Px fill = kOpaque) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4) {
        // The index is split into column and row: with w = 3, i = 5 becomes (2, 1).
        for (int i = 0; i < w * h; ++i) set(i % w, i / w, fill);
    }
    Rgba8Px at(int x, int y) const {
        Rgba8Px c;
        // Copying the bytes avoids reading the byte buffer through a pointer to another type. The
        // offset of (2, 1) in a texture 203 wide is 4 * (2 + 203) = 820.
        std::memcpy(&c, &px[4 * (static_cast<size_t>(x) + static_cast<size_t>(w) * y)], 4);
        return c;
    }
    void set(int x, int y, Rgba8Px c) { std::memcpy(&px[4 * (static_cast<size_t>(x) + static_cast<size_t>(w) * y)], &c, 4); }
    int pixels() const { return w * h; }

    // By default this erases: the marker is written, and only where alpha is not zero. With paint
    // set, alpha is ignored. The returned rectangle excludes its x1 and y1 edges.
    BrushRect brush(float sx, float sy, float ex, float ey, float r, bool paint = false, Rgba8Px c = kErasedMarker) {
        return erase::HandleSetPixel(px.data(), c, sx, sy, ex, ey, w, h, r, paint);
    }
    // Pixels that differ from `before`.
    std::set<std::pair<int, int>> changedFrom(const Texture& before) const {
        // Both textures must have the same size. A pixel overwritten with the value it already had
        // does not appear in the result.
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!(at(x, y) == before.at(x, y))) out.insert({x, y});
        return out;
    }
};

// Offsets with dx^2 + dy^2 < r^2, for whole radii.
std::set<std::pair<int, int>> DiscAt(int cx, int cy, int r, int w, int h) {
    // The comparison is strict, so a radius of 20 reaches only 19 pixels from the centre and the
    // disc is 39 across. Offsets that fall outside the texture are dropped, which lets the centre
    // itself lie off it.
    std::set<std::pair<int, int>> out;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy < r * r && cx + dx >= 0 && cx + dx < w && cy + dy >= 0 && cy + dy < h)
                out.insert({cx + dx, cy + dy});
    return out;
}

// The brush written out the long way: every step, every offset, every pixel
// checked. The kernel under test clips its loops, so any disagreement shows a
// clipping fault.
void ReferenceBrush(Texture& t, Rgba8Px color, float sx, float sy, float ex, float ey, float R, bool paint) {
    // Narrows each double result to float at once, since the comparison with the kernel is byte
    // for byte and a value kept in double could truncate to another pixel.
    auto f = [](double v) { return static_cast<float>(v); };
    // In the default rounding mode halves go to the even neighbour: 20.5 gives 20 and 21.5 gives
    // 22.
    auto nearest = [](float v) { return static_cast<float>(std::nearbyint(v)); };
    auto write = [&](int32_t x, int32_t y) {
        // The band, the sides and the caps overlap, so many pixels are written more than once.
        // That is harmless because each write stores the same colour.
        if (x < 0 || x >= t.w || y < 0 || y >= t.h) return;
        if (paint || t.at(x, y).a != 0) t.set(x, y, color);
    };
    float dx = ex - sx, dy = ey - sy;
    float mag = f(std::sqrt(double(dx * dx + dy * dy)));
    float theta = 0;
    // A tap has no direction, so theta stays 0 and the division by mag is skipped. The clamp is
    // needed because rounding can push dx / mag slightly past 1, where acos has no result.
    if (!(mag < 1e-15f)) theta = f(std::acos(double(std::fmax(-1.0f, std::fmin(1.0f, dx / mag))))) * 57.29578f;
    float n = std::fmax(std::fabs(dx), std::fabs(dy));
    // The angle only picks the axis. A mostly flat stroke steps along x and lays a vertical run at
    // each step; from 45 to 135 degrees the run lies along x instead.
    bool horizontal = theta < 45 || theta > 135;
    float trig = horizontal ? f(std::cos(double(theta * 0.017453292f))) : f(std::sin(double(theta * 0.017453292f)));
    // L is half the run's length. A flat stroke with R = 20 gets 20, so 41 pixels; at 45 degrees
    // 0.7071 * 20 = 14.14 gives 14. The cosine is negative for backward strokes, hence the
    // absolute value.
    int L = std::abs(static_cast<int>(nearest(trig * R)));
    // Steps are one pixel apart on the longer axis and stop before the end point, which is left to
    // the end cap. For a tap n is 0, so the loop never runs and k / n is never 0 / 0.
    for (int k = 0; static_cast<float>(k) < n; ++k) {
        float tt = std::fmin(1.0f, std::fmax(0.0f, static_cast<float>(k) / n));
        float px = sx + dx * tt, py = sy + dy * tt;
        for (int i = -L; i <= L; ++i) {
            // The offset is added before truncation, and that order matters near the edges: with
            // py = 0.5, an offset of -1 gives -0.5, which truncates to row 0.
            if (horizontal) write(erase::TruncToInt32(px), erase::TruncToInt32(py + static_cast<float>(i)));
            else write(erase::TruncToInt32(px + static_cast<float>(i)), erase::TruncToInt32(py));
        }
    }
    // The sides: every pixel nearer than R to the segment, tested one by one.
    if (n > 0 && R > 0) {
        // The cross product is the distance to the line times the segment's length, so R is scaled
        // by that length rather than dividing for every pixel. For a flat move of 100 with R = 20,
        // reach is 2000: 19 rows off gives 1900 and passes, 20 rows gives 2000 and does not.
        const double ddx = dx, ddy = dy, len2 = ddx * ddx + ddy * ddy, reach = R * std::sqrt(len2);
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                const double px = x - double(sx), py = y - double(sy);
                const double dot = ddx * px + ddy * py;
                // The dot product bounds keep the test between the two end points; beyond them
                // only the caps may paint.
                if (std::fabs(ddx * py - ddy * px) < reach && dot >= 0 && dot <= len2) write(x, y);
            }
    }
    // Rounding gives the first offset, and the distance test decides what is kept. With R = 19.5
    // the loop starts at -20, but that offset is rejected, leaving 39 pixels across.
    int r0 = static_cast<int>(nearest(R));
    for (int ox = -r0; static_cast<float>(ox) < R; ++ox)
        for (int oy = -r0; static_cast<float>(oy) < R; ++oy)
            if (f(std::sqrt(double(static_cast<float>(ox * ox + oy * oy)))) < R) {
                write(erase::TruncToInt32(sx + ox), erase::TruncToInt32(sy + oy));
                write(erase::TruncToInt32(ex + ox), erase::TruncToInt32(ey + oy));
            }
}

// Checks one direction only: a rectangle larger than the points passes, and an empty set is
// covered by any rectangle.
bool Covers(const BrushRect& r, const std::set<std::pair<int, int>>& pts) {
    for (auto [x, y] : pts)
        if (x < r.x0 || x >= r.x1 || y < r.y0 || y >= r.y1) return false;
    return true;
}

// ---------------------------------------------------------------- brush

TEST(Brush, TapErasesExactlyTheDisc) {
    Texture t(256, 256), before = t;
    BrushRect r = t.brush(100, 120, 100, 120, 20);
    auto changed = t.changedFrom(before);
    auto disc = DiscAt(100, 120, 20, t.w, t.h);
    EXPECT_EQ(changed.size(), disc.size());
    EXPECT_EQ(changed, disc);
    for (auto [x, y] : changed) ASSERT_EQ(t.at(x, y), kErasedMarker);
    // 39 pixels across, and the rectangle is exactly the disc's box.
    EXPECT_EQ(r.x0, 81);
    // The last changed column is 100 + 19 = 119, and x1 lies one past it.
    EXPECT_EQ(r.x1, 120);
    EXPECT_EQ(r.y0, 101);
    EXPECT_EQ(r.y1, 140);
}

TEST(Brush, HorizontalStrokeIsABandWithDiscEnds) {
    Texture t(300, 200), before = t;
    t.brush(60, 100, 160, 100, 20);
    auto changed = t.changedFrom(before);
    auto expected = DiscAt(60, 100, 20, t.w, t.h);
    auto endCap = DiscAt(160, 100, 20, t.w, t.h);
    expected.insert(endCap.begin(), endCap.end());
    // The runs include both offsets of 20, so the body is 41 tall while the caps are 39. The last
    // step stands at x = 159; column 160 belongs to the end disc alone.
    for (int x = 60; x < 160; ++x)
        for (int y = 80; y <= 120; ++y) expected.insert({x, y});
    EXPECT_EQ(changed, expected);
    // Column cross-sections: 41 tall along the body, the disc's chord past the end.
    auto columnHeight = [&](int x) {
        int n = 0;
        // A set counts each point as 0 or 1, so the sum is the number of changed pixels in the
        // column.
        for (int y = 0; y < t.h; ++y) n += changed.count({x, y});
        return n;
    };
    EXPECT_EQ(columnHeight(61), 41);
    EXPECT_EQ(columnHeight(159), 41);
    EXPECT_EQ(columnHeight(170), 2 * 17 + 1);  // dx = 10: dy^2 < 300 -> |dy| <= 17
    EXPECT_EQ(columnHeight(179), 2 * 6 + 1);   // dx = 19: dy^2 < 39 -> |dy| <= 6
    EXPECT_EQ(columnHeight(180), 0);
}

TEST(Brush, VerticalStrokeIsABandWithDiscEnds) {
    Texture t(200, 300), before = t;
    t.brush(100, 200, 100, 80, 20);  // downwards
    auto changed = t.changedFrom(before);
    auto expected = DiscAt(100, 200, 20, t.w, t.h);
    auto endCap = DiscAt(100, 80, 20, t.w, t.h);
    expected.insert(endCap.begin(), endCap.end());
    // The stroke starts at y = 200 and its steps stop short of the end, so the full width covers
    // rows 200 down to 81 and row 80 gets only the disc's widest row.
    for (int y = 81; y <= 200; ++y)
        for (int x = 80; x <= 120; ++x) expected.insert({x, y});
    EXPECT_EQ(changed, expected);
}

// A pen stroke: however slanted and however long one frame's move, the band is as wide as
// the caps, so a fast flick never shows as a string of separate discs.
TEST(Brush, SlantedStrokesAreAsWideAsTheirCaps) {
    struct Case {
        float sx, sy, ex, ey;
    };
    const Case cases[] = {
        {40, 40, 260, 260},  // 45 degrees
        {40, 60, 260, 200},  // about 32 degrees, the step runs vertical
        {60, 30, 200, 270},  // about 60 degrees, the step runs horizontal
        {260, 40, 40, 250},  // about 136 degrees, backwards
        {30, 150, 280, 120}, // almost flat
    };
    const float R = 20;
    for (const Case& c : cases) {
        for (bool paint : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey << " paint " << paint);
            Texture t(300, 300), before = t;
            // The texture is opaque, so erasing and painting both write every pixel they visit,
            // and kRed marks them in either mode.
            t.brush(c.sx, c.sy, c.ex, c.ey, R, paint, kRed);
            const double dx = c.ex - c.sx, dy = c.ey - c.sy, len = std::sqrt(dx * dx + dy * dy);
            int holes = 0, strays = 0;
            for (int y = 0; y < t.h; ++y)
                for (int x = 0; x < t.w; ++x) {
                    // Distance from the pixel to the segment.
                    const double u = std::clamp(((x - c.sx) * dx + (y - c.sy) * dy) / (len * len), 0.0, 1.0);
                    // With u held between 0 and 1, a pixel beyond an end is measured to that end
                    // point, so the same limits apply to the band and the caps.
                    const double d = std::hypot(x - (c.sx + u * dx), y - (c.sy + u * dy));
                    const bool changed = !(t.at(x, y) == before.at(x, y));
                    // Pixels nearer than 19 must change and those farther than 21.5 must not.
                    // Between the two, rounding and truncation decide, so nothing is asserted
                    // there.
                    if (d < R - 1 && !changed) ++holes;
                    if (d > R + 1.5 && changed) ++strays;
                }
            EXPECT_EQ(holes, 0) << "pixels inside the stroke left unpainted";
            EXPECT_EQ(strays, 0) << "pixels painted well outside the stroke";
        }
    }
}

TEST(Brush, BandAndDiscFollowHalfToEvenRounding) {
    struct Case {
        float radius;
        int halfBand;     // nearest(R), halves to even
        int discAcross;   // widest row of the tap disc
    };
    // The band uses the rounded radius, the disc the exact one. At 21.5 the band is 2 * 22 + 1 =
    // 45 tall, but the disc takes only offsets below 21.5 and is 43 across.
    const Case cases[] = {
        {20.0f, 20, 39}, {20.4f, 20, 41}, {20.5f, 20, 41}, {20.6f, 21, 41},
        {21.5f, 22, 43}, {19.5f, 20, 39}, {0.5f, 0, 1},   {1.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        Texture t(200, 200), before = t;
        t.brush(50, 100, 150, 100, c.radius);
        int column = 0;
        // Column 100 is 50 pixels from either end, out of reach of the caps for all these radii,
        // so it measures the band alone.
        for (int y = 0; y < t.h; ++y) column += !(t.at(100, y) == before.at(100, y));
        EXPECT_EQ(column, 2 * c.halfBand + 1);

        Texture tap(200, 200), tapBefore = tap;
        tap.brush(100, 100, 100, 100, c.radius);
        int row = 0;
        for (int x = 0; x < tap.w; ++x) row += !(tap.at(x, 100) == tapBefore.at(x, 100));
        EXPECT_EQ(row, c.discAcross);
    }
}

TEST(Brush, ErasingNeverTouchesTransparentOrErasedPixels) {
    Texture t(120, 120);
    // Transparent but not black, so a write that wrongly ignored alpha would show.
    const Rgba8Px hiddenColour{9, 8, 7, 0};
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            if ((x + y) % 3 == 0) t.set(x, y, hiddenColour);
            else if ((x + y) % 3 == 1) t.set(x, y, kErasedMarker);
        }
    Texture before = t;
    t.brush(10, 10, 100, 90, 20);
    int erasedNow = 0;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            // Hidden pixels and markers both have zero alpha, and either kind must keep its exact
            // bytes.
            if (!(before.at(x, y).a != 0)) ASSERT_EQ(t.at(x, y), before.at(x, y)) << x << "," << y;
            else if (t.at(x, y) == kErasedMarker) ++erasedNow;
        }
    // Guards against passing because the stroke touched nothing at all.
    EXPECT_GT(erasedNow, 0);
    // A second pass over the same path changes nothing.
    Texture once = t;
    // The first pass left markers with zero alpha along the path, so no visible pixel remains
    // there to write.
    t.brush(10, 10, 100, 90, 20);
    EXPECT_EQ(t.px, once.px);
}

TEST(Brush, PaintingWritesEveryPixelUnderTheBrush) {
    // Everything starts transparent, so this stroke would write nothing if painting respected
    // alpha.
    Texture t(120, 120, Rgba8Px{0, 0, 0, 0});
    t.set(30, 30, kErasedMarker);
    Texture reference = t;
    t.brush(30, 30, 90, 50, 12, true, kRed);
    ReferenceBrush(reference, kRed, 30, 30, 90, 50, 12, true);
    EXPECT_EQ(t.px, reference.px);
    EXPECT_EQ(t.at(30, 30), kRed);
    // The middle of the stroke. Fixed points are checked as well, since a kernel and reference
    // that both painted nothing would still agree.
    EXPECT_EQ(t.at(60, 40), kRed);
}

TEST(Brush, PointsOffTheTextureWriteNothing) {
    const float kNowhere = -2147483648.0f;  // a sprite with no extent on screen
    struct Case {
        float sx, sy, ex, ey;
    };
    // The last stroke misses by a single row: its band reaches down to -21 + 20 = -1. The third
    // passes below the texture, where 200 - 20 = 180 is still beyond row 99.
    const Case cases[] = {
        {-100, -100, -100, -100}, {300, 50, 300, 50},       {-50, 200, 250, 200},
        {kNowhere, kNowhere, kNowhere, kNowhere},              {50, -21, 150, -21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey);
        Texture t(200, 100), before = t;
        BrushRect r = t.brush(c.sx, c.sy, c.ex, c.ey, 20);
        EXPECT_EQ(t.px, before.px);
        EXPECT_TRUE(r.empty());
    }
}

TEST(Brush, GrazingStrokesPaintTheInsidePart) {
    Texture t(200, 100), before = t;
    t.brush(20, -5, 120, -5, 20);  // band y in [-25, 15]
    auto changed = t.changedFrom(before);
    for (int x = 20; x < 120; ++x)
        for (int y = 0; y <= 15; ++y) ASSERT_TRUE(changed.count({x, y})) << x << "," << y;
    // The caps reach only to -5 + 19 = 14, so the band sets the lowest row.
    for (auto [x, y] : changed) EXPECT_LE(y, 15);

    Texture tap(200, 100), tapBefore = tap;
    // The centre is off the texture, but the disc still reaches column -10 + 19 = 9.
    tap.brush(-10, 50, -10, 50, 20);
    EXPECT_EQ(tap.changedFrom(tapBefore), DiscAt(-10, 50, 20, tap.w, tap.h));
}

TEST(Brush, MatchesTheStepByStepBrushOnRandomStrokes) {
    // The fixed seed makes a failing trial repeatable with the same standard library.
    std::mt19937 rng(1234);
    // The ranges extend well past the 203 by 141 texture, so strokes also start, end or lie
    // entirely outside it.
    std::uniform_int_distribution<int> px(-120, 320), py(-120, 260);
    std::uniform_real_distribution<float> radius(0.3f, 26.0f);
    for (int trial = 0; trial < 300; ++trial) {
        float sx = px(rng), sy = py(rng), ex = px(rng), ey = py(rng);
        // The sum starts from a float, so subtracting 3 gives moves from -3 to 3 rather than
        // wrapping in unsigned arithmetic. When both are 0 the stroke is a tap.
        if (trial % 5 == 0) { ex = sx + (rng() % 7) - 3; ey = sy + (rng() % 7) - 3; }  // short moves
        if (trial % 11 == 0) { sx += 0.37f; ey -= 0.61f; }                             // off-grid points
        // Every fourth radius is moved to a multiple of one half, where rounding halves to even
        // makes a difference.
        float r = trial % 4 == 0 ? std::round(radius(rng) * 2) / 2 : radius(rng);
        bool paint = trial % 3 == 0;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << sx << "," << sy << " -> " << ex << ","
                                        << ey << " r " << r);
        Texture t(203, 141);
        // One pixel in five is transparent, so erase trials also check what must be skipped.
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x)
                if ((x * 7 + y * 3) % 5 == 0) t.set(x, y, Rgba8Px{1, 2, 3, 0});
        Texture before = t, reference = t;
        BrushRect rect = t.brush(sx, sy, ex, ey, r, paint, paint ? kRed : kErasedMarker);
        ReferenceBrush(reference, paint ? kRed : kErasedMarker, sx, sy, ex, ey, r, paint);
        ASSERT_EQ(t.px, reference.px);
        // Only coverage is required here, because an erasing stroke can visit transparent pixels
        // that count towards the rectangle but do not change.
        ASSERT_TRUE(Covers(rect, t.changedFrom(before)));
    }
}

TEST(Brush, BandsOnTheJobThreadsPaintWhatTheCallingThreadPaints) {
    // The same random strokes (and edge cases) painted whole on this thread, in bands of
    // rows side by side, and by the mask's own choice: same pixels, same rectangle.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> px(-60, 260), py(-60, 200);
    std::uniform_real_distribution<float> radius(0.3f, 60.0f);
    struct Stroke {
        float sx, sy, ex, ey, r;
    };
    // These add a tap, strokes that straddle row or column 0, and end points far outside the
    // texture to the random ones below.
    std::vector<Stroke> strokes = {
        {100, 70, 100, 70, 55},          {-0.5f, 30, -0.5f, 80, 4},   {60, -0.75f, 140, -0.75f, 3.5f},
        {-3.7f, 20.2f, 180.6f, 139.5f, 9.5f}, {50, 40, 100000, 60, 20}, {100, -500, 100, 700, 30},
        {5, 5, 5, 5, 400},  // a brush bigger than the texture: over the break-even
    };
    for (int trial = 0; trial < 150; ++trial) {
        Stroke st{float(px(rng)), float(py(rng)), float(px(rng)), float(py(rng)), radius(rng)};
        if (trial % 7 == 0) { st.sx += 0.37f; st.ey -= 0.61f; }
        strokes.push_back(st);
    }
    for (size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& st = strokes[i];
        const bool paint = i % 3 == 0;
        const Rgba8Px colour = paint ? kRed : kErasedMarker;
        SCOPED_TRACE(testing::Message() << "stroke " << i << ": " << st.sx << "," << st.sy << " -> " << st.ex << ","
                                        << st.ey << " r " << st.r << (paint ? " paint" : " erase"));
        Texture base(203, 141);
        for (int y = 0; y < base.h; ++y)
            for (int x = 0; x < base.w; ++x)
                if ((x * 7 + y * 3) % 5 == 0) base.set(x, y, Rgba8Px{1, 2, 3, 0});
        Texture whole = base;
        const BrushRect expected = whole.brush(st.sx, st.sy, st.ex, st.ey, st.r, paint, colour);
        // High counts can exceed the rows available. The stroke at y = -0.75 with radius 3.5 has
        // runs reaching 4 down, to 3.25, so it paints rows 0 to 3 only, fewer than 7 or 64 bands.
        for (int bands : {2, 3, 7, 64}) {
            SCOPED_TRACE(testing::Message() << bands << " bands");
            // Each variant starts from a fresh copy of base; painting over an earlier result would
            // hide missing pixels.
            Texture banded = base;
            BrushRect got = erase::HandleSetPixelBands(banded.px.data(), colour, st.sx, st.sy, st.ex, st.ey, banded.w,
                                                       banded.h, st.r, paint, bands);
            ASSERT_EQ(banded.px, whole.px);
            // All four edges must match even for strokes that paint nothing. As vectors, they are
            // all printed on a mismatch.
            ASSERT_EQ(std::vector<int>({got.x0, got.y0, got.x1, got.y1}),
                      std::vector<int>({expected.x0, expected.y0, expected.x1, expected.y1}));
        }
        Texture chosen = base;
        erase::HandleSetPixelJob(chosen.px.data(), colour, st.sx, st.sy, st.ex, st.ey, chosen.w, chosen.h, st.r, paint);
        ASSERT_EQ(chosen.px, whole.px);
    }
    // A brush big enough for the workers, on a texture that holds it, through the mask's
    // choice; the levels' brush (R = 40, a 40-pixel move) stays on the calling thread.
    for (bool paint : {false, true}) {
        SCOPED_TRACE(paint ? "big brush, paint" : "big brush, erase");
        Texture base(640, 480);
        for (int y = 0; y < base.h; ++y)
            for (int x = 0; x < base.w; ++x)
                if ((x * 5 + y * 11) % 7 == 0) base.set(x, y, Rgba8Px{1, 2, 3, 0});
        // Makes sure the stroke really is large enough for the workers. If the threshold rose
        // above it, the test would stop here instead of quietly comparing the plain path with
        // itself.
        ASSERT_GE(erase::BrushFramePixels(200.5f, 150, 430, 333.25f, base.w, base.h, 150),
                  erase::kBrushPixelsForWorkers);
        Texture whole = base, chosen = base;
        const Rgba8Px colour = paint ? kRed : kErasedMarker;
        BrushRect expected = whole.brush(200.5f, 150, 430, 333.25f, 150, paint, colour);
        BrushRect got = erase::HandleSetPixelJob(chosen.px.data(), colour, 200.5f, 150, 430, 333.25f, chosen.w,
                                                 chosen.h, 150, paint);
        ASSERT_EQ(chosen.px, whole.px);
        EXPECT_EQ(std::vector<int>({got.x0, got.y0, got.x1, got.y1}),
                  std::vector<int>({expected.x0, expected.y0, expected.x1, expected.y1}));
    }
    EXPECT_LT(erase::BrushFramePixels(100, 100, 140, 100, 1024, 1024, 40), erase::kBrushPixelsForWorkers);
}

TEST(Brush, OffGridPointsAtTheEdgesMatchTheStepByStepBrush) {
    // Truncation toward zero folds -0.x onto row and column 0: a cap or run
    // that crosses an edge from an off-grid point must do the same.
    struct Case {
        float sx, sy, ex, ey, r;
    };
    // In the first case offsets -6 and -5 from x = 5.5 give -0.5 and 0.5, and both truncate to
    // column 0. A clip that rounded down would lose the first.
    const Case cases[] = {
        {5.5f, 50.25f, 5.5f, 50.25f, 10},  {-3.7f, 20.2f, 40.6f, -2.5f, 9.5f}, {0.4f, 0.6f, 0.4f, 0.6f, 6},
        {190.3f, 95.9f, 199.5f, 99.5f, 7}, {-0.5f, 30, -0.5f, 80, 4},           {60, -0.75f, 140, -0.75f, 3.5f},
    };
    for (const Case& c : cases) {
        for (bool paint : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey << " paint " << paint);
            Texture t(200, 100), before = t, reference = t;
            BrushRect rect = t.brush(c.sx, c.sy, c.ex, c.ey, c.r, paint, kRed);
            ReferenceBrush(reference, kRed, c.sx, c.sy, c.ex, c.ey, c.r, paint);
            EXPECT_EQ(t.px, reference.px);
            EXPECT_TRUE(Covers(rect, t.changedFrom(before)));
        }
    }
}

TEST(Brush, FarAwayEndPointStillPaintsTheInsideAndReturnsQuickly) {
    Texture t(200, 100), reference = t;
    // Most of the 99950 steps lie beyond the right edge. The reference walks them all, which is
    // still affordable at this length.
    t.brush(50, 40, 100000, 60, 20);
    ReferenceBrush(reference, kErasedMarker, 50, 40, 100000, 60, 20, false);
    EXPECT_EQ(t.px, reference.px);
    // A point mapped from a sprite with no extent, paired with a real one: the
    // step count is about two billion, so only clipping makes this finish.
    Texture u(200, 100), before = u;
    BrushRect r = u.brush(-2147483648.0f, 50, 100, 50, 20);
    // Only the presence of paint is checked, since the reference brush would have to walk every
    // one of those steps.
    EXPECT_FALSE(r.empty());
    EXPECT_FALSE(u.changedFrom(before).empty());
}

TEST(Brush, NonFiniteInputPaintsNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    Texture t(64, 64), before = t;
    EXPECT_TRUE(t.brush(10, 10, inf, 10, 5).empty());
    EXPECT_TRUE(t.brush(nan, 10, 20, 10, 5).empty());
    EXPECT_TRUE(t.brush(10, 10, 20, 10, inf).empty());
    EXPECT_TRUE(t.brush(10, 10, 20, 10, nan).empty());
    // The four calls share one texture, so this single comparison covers them all.
    EXPECT_EQ(t.px, before.px);
}

TEST(Brush, RectCoversTheSegmentAndStaysSmall) {
    Texture t(512, 512, kOpaque), before = t;
    BrushRect r = t.brush(200, 250, 240, 250, 20, true, kRed);
    auto changed = t.changedFrom(before);
    ASSERT_TRUE(Covers(r, changed));
    // Painting an opaque texture writes every pixel it visits, so the box is exact.
    EXPECT_EQ(r.x0, 181);
    EXPECT_EQ(r.x1, 260);
    EXPECT_EQ(r.y0, 230);
    EXPECT_EQ(r.y1, 271);
    // The box is 79 by 41, or 3239 pixels, against a limit of about 13107.
    EXPECT_LE(double(r.width()) * r.height(), 0.05 * 512 * 512);
}

TEST(Brush, ConvertColorRoundsHalvesToEven) {
    struct Case {
        float v;
        uint8_t expected;
    };
    // Values outside 0 to 1 are clamped to 0 or 255, and NaN becomes 0.
    const Case cases[] = {
        {0x1.010102p-9f, 0},  // exactly 0.5 after * 255
        {0x1.818182p-8f, 2},  // 1.5
        {0x1.414142p-7f, 2},  // 2.5
        {0x1.c1c1c2p-7f, 4},  // 3.5
        {0.5f, 128},          // 127.5
        {1.0f / 255.0f, 1},
        {-0.3f, 0},
        {1.7f, 255},
        {1.0f, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v);
        EXPECT_EQ(erase::ConvertColor(c.v, 0, 0, 0).r, c.expected);
        EXPECT_EQ(erase::ConvertColor(0, 0, 0, c.v).a, c.expected);
    }
    // The erasing colour of a mask converts to the erased marker.
    EXPECT_EQ(erase::ConvertColor(0, 0, 1.0f / 255.0f, 0), kErasedMarker);
}

TEST(Brush, TruncToInt32) {
    struct Case {
        float v;
        int32_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN and values outside the range all map to INT32_MIN, where a plain cast would be
    // undefined. 2147483520 is the largest float below 2^31, so it is the last one that converts
    // normally.
    const Case cases[] = {
        {3.9f, 3},           {-3.9f, -3},          {-0.5f, 0},          {0.0f, 0},
        {inf, INT32_MIN},    {-inf, INT32_MIN},    {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
        {3e9f, INT32_MIN},   {-3e9f, INT32_MIN},   {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(erase::TruncToInt32(c.v), c.expected) << c.v;
}

// ---------------------------------------------------------------- counts

TEST(PixelCount, OnlyTheExactMarkerCountsAsErased) {
    struct Case {
        Rgba8Px px;
        bool erased;
        bool visible;
    };
    // The near misses differ from the marker in a single channel. Zero alpha alone makes a pixel
    // invisible, not erased, and an alpha of 1 is enough to make it visible.
    const Case cases[] = {
        {{0, 0, 1, 0}, true, false},  {{0, 0, 1, 1}, false, true},  {{0, 0, 2, 0}, false, false},
        {{1, 0, 1, 0}, false, false}, {{0, 1, 1, 0}, false, false}, {{0, 0, 0, 0}, false, false},
        {{0, 0, 1, 255}, false, true}, {{255, 255, 255, 1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.px.r) << "," << int(c.px.g) << "," << int(c.px.b) << ","
                                        << int(c.px.a));
        // 37 pixels of the case among opaque ones: fills whole blocks and a tail.
        Texture t(101, 1);
        // x runs 0, 3, 6 up to 99, which makes 34 pixels of the case; the other 67 stay opaque and
        // always count as visible.
        for (int x = 0; x < 101; x += 3) t.set(x, 0, c.px);
        const int n = c.erased ? 34 : 0;
        const int visible = c.visible ? 101 : 101 - 34;
        EXPECT_EQ(erase::CountErased(t.px.data(), t.pixels()), n);
        EXPECT_EQ(erase::CountErasedJob(t.px.data(), t.pixels()), n);
        EXPECT_EQ(erase::CountVisible(t.px.data(), t.pixels()), visible);
        EXPECT_EQ(erase::CountVisibleJob(t.px.data(), t.pixels()), visible);
    }
}

TEST(PixelCount, JobCountsAgreeWithAPlainScanOnLargeArrays) {
    std::mt19937 rng(7);
    Texture t(1023, 517);  // several chunks, odd tail
    int erased = 0, visible = 0;
    for (int y = 0; y < t.h; ++y)
        for (int x = 0; x < t.w; ++x) {
            unsigned r = rng() % 4;
            // The second branch yields the marker itself when its alpha comes out 0, and a visible
            // near miss when it is 1.
            Rgba8Px c = r == 0 ? kErasedMarker : r == 1 ? Rgba8Px{0, 0, 1, uint8_t(rng() % 2)} : kOpaque;
            t.set(x, y, c);
            // Compares the colour rather than testing r == 0, so markers made by the second branch
            // are counted too.
            erased += c == kErasedMarker;
            visible += c.a != 0;
        }
    EXPECT_EQ(erase::CountErasedJob(t.px.data(), t.pixels()), erased);
    EXPECT_EQ(erase::CountVisibleJob(t.px.data(), t.pixels()), visible);
    EXPECT_EQ(erase::CountErased(t.px.data(), 0), 0);
    EXPECT_EQ(erase::CountErasedJob(t.px.data(), 0), 0);
}

TEST(PixelCount, SharePassesAtTheThresholdNotAbove) {
    Texture t(1000, 1);
    for (int x = 0; x < 700; ++x) t.set(x, 0, kErasedMarker);
    const int count = erase::CountErasedJob(t.px.data(), t.pixels());
    ASSERT_EQ(count, 700);
    // The arithmetic has to stay in float. 0.7f is slightly below 0.7, but times 100 it rounds to
    // exactly 70; carried in double it would be about 69.9999988 and miss the threshold.
    const float share = static_cast<float>(count) / static_cast<float>(1000) * 100.0f;
    EXPECT_TRUE(share >= 70.0f);
    EXPECT_FALSE(share >= 70.1f);
}

// ---------------------------------------------------------------- restore

TEST(Restore, ParallelEqualsSerialOnOddSizes) {
    // Covers a single pixel, counts just around 60, and larger ones that do not divide evenly.
    const int sizes[] = {1, 59, 60, 61, 61 * 7, 1001 * 97};
    std::mt19937 rng(99);
    for (int n : sizes) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> pristine(4 * static_cast<size_t>(n));
        for (auto& b : pristine) b = uint8_t(rng());
        // The filler makes bytes that were never written stand out against the random source.
        std::vector<uint8_t> a(pristine.size(), 0xEE), b(pristine.size(), 0xEE);
        erase::ResetPixelSerial(a.data(), pristine.data(), n);
        erase::ResetPixelParallel(b.data(), pristine.data(), n);
        EXPECT_EQ(a, pristine);
        EXPECT_EQ(b, pristine);
    }
    // Nothing beyond the count is touched.
    std::vector<uint8_t> pristine(4 * 61, 7), work(4 * 62, 0xEE);
    erase::ResetPixelParallel(work.data(), pristine.data(), 61);
    EXPECT_EQ(work[4 * 61], 0xEE);
}

TEST(Restore, ErasedOnlyKeepsPaintAndBringsBackErasedPixels) {
    Texture pristine(8, 1), work(8, 1);
    // Red varies with x, so restoring from the wrong position would give a different colour.
    for (int x = 0; x < 8; ++x) pristine.set(x, 0, Rgba8Px{uint8_t(10 + x), 20, 30, 255});
    work = pristine;
    work.set(0, 0, kErasedMarker);
    work.set(1, 0, kRed);                      // painted
    work.set(2, 0, Rgba8Px{0, 0, 1, 1});       // close to the marker, but painted
    work.set(3, 0, Rgba8Px{0, 0, 0, 0});       // cleared
    work.set(4, 0, kErasedMarker);
    // Only exact markers are copied back. The cleared pixel at x = 3 also has zero alpha, yet it
    // stays cleared.
    erase::ResetErasedOnly(work.px.data(), pristine.px.data(), work.pixels());
    EXPECT_EQ(work.at(0, 0), pristine.at(0, 0));
    EXPECT_EQ(work.at(1, 0), kRed);
    EXPECT_EQ(work.at(2, 0), (Rgba8Px{0, 0, 1, 1}));
    EXPECT_EQ(work.at(3, 0), (Rgba8Px{0, 0, 0, 0}));
    EXPECT_EQ(work.at(4, 0), pristine.at(4, 0));
    EXPECT_EQ(work.at(7, 0), pristine.at(7, 0));
}

TEST(Restore, ClearEmptiesVisiblePixelsAndErasedMarkers) {
    Texture t(5, 1);
    t.set(0, 0, kOpaque);
    t.set(1, 0, Rgba8Px{1, 2, 3, 1});
    t.set(2, 0, kErasedMarker);
    // Transparent with leftover colour, but not the marker: clearing must leave it as it is.
    t.set(3, 0, Rgba8Px{9, 9, 9, 0});
    // The count is one short of the texture, so the fifth pixel shows whether the clear runs too
    // far.
    erase::ClearVisible(t.px.data(), 4);
    EXPECT_EQ(t.at(0, 0), (Rgba8Px{0, 0, 0, 0}));
    EXPECT_EQ(t.at(1, 0), (Rgba8Px{0, 0, 0, 0}));
    EXPECT_EQ(t.at(2, 0), (Rgba8Px{0, 0, 0, 0}));  // else an erased share survives the clear
    EXPECT_EQ(t.at(3, 0), (Rgba8Px{9, 9, 9, 0}));
    EXPECT_EQ(t.at(4, 0), kOpaque);  // beyond the count
    EXPECT_EQ(erase::CountVisible(t.px.data(), 4), 0);
    EXPECT_EQ(erase::CountErased(t.px.data(), 4), 0);
}

}  // namespace
