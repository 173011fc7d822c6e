#include "game/erase/pixel_kernels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/jobs.h"

// Brush positions are single precision, rounded after every operation: no
// fused multiply-add, so every platform paints the same pixels.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace erase {
namespace {

// The builtin, not std::bit_cast: the web build's libc++ 13 lacks it.
constexpr uint32_t ToWord(Rgba8Px c) { return __builtin_bit_cast(uint32_t, c); }

uint32_t LoadPx(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void StorePx(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

constexpr uint32_t kMarkerWord = ToWord(kErasedMarker);
constexpr uint32_t kAlphaMask = ToWord(Rgba8Px{0, 0, 0, 0xFF});

// Exact for every float: values of 2^23 and above are whole already.
float RoundHalfEven(float v) {
    if (!(std::fabs(v) < 8388608.0f)) return v;
    float f = std::floor(v);
    float frac = v - f;  // exact
    if (frac > 0.5f) return f + 1.0f;
    if (frac < 0.5f) return f;
    return std::fmod(f, 2.0f) == 0.0f ? f : f + 1.0f;
}

// Roots and angles are taken in double and rounded to float once.
float SqrtF(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
float AcosF(float v) { return static_cast<float>(std::acos(static_cast<double>(v))); }
float CosF(float v) { return static_cast<float>(std::cos(static_cast<double>(v))); }
float SinF(float v) { return static_cast<float>(std::sin(static_cast<double>(v))); }

// A rounded float held as a whole number; far too large values saturate, which
// only matters for absurd radii and is then clipped to the texture anyway.
int64_t WholeToInt64(float v) {
    if (v >= 9.0e18f) return INT64_MAX / 4;
    if (v <= -9.0e18f) return INT64_MIN / 4;
    return static_cast<int64_t>(v);
}

// Smallest i in [lo, hi] with pred(i), or hi + 1; pred is monotone false -> true.
template <class Pred>
int64_t FirstTrue(int64_t lo, int64_t hi, Pred pred) {
    int64_t a = lo, b = hi + 1;
    while (a < b) {
        int64_t mid = a + (b - a) / 2;
        if (pred(mid)) b = mid;
        else a = mid + 1;
    }
    return a;
}

// The i in [lo, hi] whose coordinate trunc(base + i) lands in [from, limit)
// (0 <= from), as [first, last]; empty when first > last. base + (float)i never
// decreases as i grows, so the valid i form one run.
struct Range { int64_t first, last; };
Range ClipOffsets(float base, int64_t lo, int64_t hi, int limit, int from = 0) {
    if (lo > hi) return {1, 0};
    const float lim = static_cast<float>(limit);
    // trunc(v) >= 0 for v > -1; above 0, trunc(v) >= from exactly when v >= from.
    const float start = static_cast<float>(from);
    auto at = [base](int64_t i) { return base + static_cast<float>(i); };
    auto inFrom = [&](float v) { return from == 0 ? v > -1.0f : v >= start; };
    if (inFrom(at(lo)) && at(hi) < lim) return {lo, hi};
    int64_t first = FirstTrue(lo, hi, [&](int64_t i) { return inFrom(at(i)); });
    int64_t end = FirstTrue(lo, hi, [&](int64_t i) { return at(i) >= lim; });
    return {first, end - 1};
}

// Writes only rows [rowBegin, rowEnd) of the texture, so bands of one stroke can be
// painted side by side; every write puts the same colour, so bands never disagree.
class Brush {
public:
    Brush(uint8_t* px, Rgba8Px color, int w, int h, bool paint, int rowBegin, int rowEnd)
        : px_(px), color_(ToWord(color)), w_(w), h_(h), paint_(paint), rowBegin_(rowBegin), rowEnd_(rowEnd) {}

    // Writes one pixel if it is inside the band; true if it was.
    bool put(int32_t x, int32_t y) {
        if (x < 0 || x >= w_ || y < rowBegin_ || y >= rowEnd_) return false;
        writeAt(px_ + 4 * (static_cast<size_t>(x) + static_cast<size_t>(w_) * static_cast<size_t>(y)));
        return true;
    }

    // Pixels x0..x1 of row y, all inside the texture.
    void putRow(int32_t x0, int32_t x1, int32_t y) {
        uint8_t* p = px_ + 4 * (static_cast<size_t>(x0) + static_cast<size_t>(w_) * static_cast<size_t>(y));
        uint8_t* end = p + 4 * static_cast<size_t>(x1 - x0 + 1);
        if (paint_) {
            for (; p != end; p += 4) StorePx(p, color_);
        } else {
            for (; p != end; p += 4)
                if (p[3] != 0) StorePx(p, color_);
        }
    }

    // Grows the changed rectangle; kept out of the per-pixel loops, where
    // stores through the pixel pointer would force it back to memory.
    void touch(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        minX_ = std::min(minX_, x0);
        maxX_ = std::max(maxX_, x1);
        minY_ = std::min(minY_, y0);
        maxY_ = std::max(maxY_, y1);
    }

    BrushRect rect() const {
        if (minX_ > maxX_) return {};
        return {minX_, minY_, maxX_ + 1, maxY_ + 1};
    }

    int width() const { return w_; }
    int height() const { return h_; }
    int rowBegin() const { return rowBegin_; }
    int rowEnd() const { return rowEnd_; }

private:
    void writeAt(uint8_t* p) {
        if (paint_ || p[3] != 0) StorePx(p, color_);
    }

    uint8_t* px_;
    uint32_t color_;
    int w_, h_;
    bool paint_;
    int rowBegin_, rowEnd_;
    int32_t minX_ = INT32_MAX, maxX_ = INT32_MIN, minY_ = INT32_MAX, maxY_ = INT32_MIN;
};

// Min and max of the coordinates actually written by one loop.
struct Extent {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    void add(int32_t v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

// Per row offset dy of a disc of radius R: the largest |dx| with
// sqrt(dx^2 + dy^2) < R, or -1 when the row is empty. Cached per radius, since
// a level keeps one radius for a whole stroke.
struct DiscRows {
    float radius = NAN;
    int64_t r0 = 0;
    std::vector<int32_t> halfWidth;  // index dy + r0
};

bool InDisc(int64_t dx, int64_t dy, float radius) {
    // Exact in double for any radius a texture can use; one rounding to float.
    double d2 = static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    return SqrtF(static_cast<float>(d2)) < radius;
}

int32_t DiscHalfWidth(int64_t dy, int64_t r0, float radius) {
    if (!InDisc(0, dy, radius)) return -1;
    // |dx| <= r0 always holds inside the disc; inside-ness falls as |dx| grows.
    return static_cast<int32_t>(FirstTrue(0, r0, [&](int64_t dx) { return !InDisc(dx, dy, radius); }) - 1);
}

constexpr int64_t kMaxCachedR0 = 4096;

const DiscRows* CachedDisc(float radius, int64_t r0) {
    if (r0 > kMaxCachedR0) return nullptr;
    thread_local DiscRows cache;
    if (!(cache.radius == radius)) {
        cache.radius = radius;
        cache.r0 = r0;
        cache.halfWidth.resize(static_cast<size_t>(2 * r0 + 1));
        for (int64_t dy = -r0; dy <= r0; ++dy) cache.halfWidth[dy + r0] = DiscHalfWidth(dy, r0, radius);
    }
    return &cache;
}

// Largest whole number strictly below v (v finite).
int64_t LastBelow(float v) {
    float c = std::ceil(v);
    return WholeToInt64(c) - 1;
}

void PaintCap(Brush& brush, float cx, float cy, float radius, int64_t r0, const DiscRows* disc) {
    // Offsets run from -r0 while below the radius, in both axes.
    const int64_t hiOff = LastBelow(radius);
    if (-r0 > hiOff) return;
    // A whole-pixel centre (the usual case) makes each row one contiguous span.
    const bool wholeX = cx == std::floor(cx) && std::fabs(cx) < 4194304.0f && r0 < 4194304;
    const Range rows = ClipOffsets(cy, -r0, hiOff, brush.rowEnd(), brush.rowBegin());
    for (int64_t dy = rows.first; dy <= rows.last; ++dy) {
        const int32_t half = disc ? disc->halfWidth[dy + r0] : DiscHalfWidth(dy, r0, radius);
        if (half < 0) continue;
        const int64_t lo = std::max<int64_t>(-r0, -half);
        const int64_t hi = std::min<int64_t>(hiOff, half);
        const Range cols = ClipOffsets(cx, lo, hi, brush.width());
        if (cols.first > cols.last) continue;
        const int32_t y = TruncToInt32(cy + static_cast<float>(dy));
        if (y < brush.rowBegin() || y >= brush.rowEnd()) continue;
        if (wholeX) {
            const int32_t base = static_cast<int32_t>(cx);
            const int32_t x0 = std::max<int32_t>(0, base + static_cast<int32_t>(cols.first));
            const int32_t x1 = std::min<int32_t>(brush.width() - 1, base + static_cast<int32_t>(cols.last));
            if (x0 > x1) continue;
            brush.putRow(x0, x1, y);
            brush.touch(x0, x1, y, y);
        } else {
            Extent xs;
            for (int64_t dx = cols.first; dx <= cols.last; ++dx) {
                const int32_t x = TruncToInt32(cx + static_cast<float>(dx));
                if (brush.put(x, y)) xs.add(x);
            }
            if (!xs.empty()) brush.touch(xs.lo, xs.hi, y, y);
        }
    }
}

// The sides of the stroke: every pixel nearer than R to the segment between the
// caps. The step runs alone leave a band only R cos^2 of the angle wide on a
// slanted stroke, so a fast diagonal flick showed as a string of beads.
void PaintSides(Brush& brush, double sx, double sy, double ex, double ey, double radius) {
    const double dx = ex - sx, dy = ey - sy;
    const double len2 = dx * dx + dy * dy;
    if (!(len2 > 0.0) || !(radius > 0.0)) return;
    const double reach = radius * std::sqrt(len2);  // |cross| below this is inside the band
    auto inside = [&](int64_t x, int64_t y) {
        const double px = static_cast<double>(x) - sx, py = static_cast<double>(y) - sy;
        const double cross = dx * py - dy * px, dot = dx * px + dy * py;
        return std::fabs(cross) < reach && dot >= 0.0 && dot <= len2;
    };
    const double yLo = std::max(0.0, std::floor(std::min(sy, ey) - radius));
    const double yHi = std::min(static_cast<double>(brush.height() - 1), std::ceil(std::max(sy, ey) + radius));
    const double wLast = static_cast<double>(brush.width() - 1);
    for (double yy = yLo; yy <= yHi; yy += 1.0) {
        const int64_t y = static_cast<int64_t>(yy);
        const double py = yy - sy;
        // The row meets the band in one run of x (the band is convex): bound it from
        // the two conditions, then settle the ends on the exact test.
        double lo = -1e18, hi = 1e18;
        auto between = [&](double a, double b) {
            lo = std::max(lo, std::min(a, b));
            hi = std::min(hi, std::max(a, b));
        };
        if (dy != 0.0) between(sx + (dx * py - reach) / dy, sx + (dx * py + reach) / dy);
        else if (!(std::fabs(dx * py) < reach)) continue;
        if (dx != 0.0) between(sx - dy * py / dx, sx + (len2 - dy * py) / dx);
        else if (!(dy * py >= 0.0 && dy * py <= len2)) continue;
        lo = std::max(0.0, std::floor(lo) - 1.0);
        hi = std::min(wLast, std::ceil(hi) + 1.0);
        if (lo > hi) continue;
        int64_t x0 = static_cast<int64_t>(lo), x1 = static_cast<int64_t>(hi);
        while (x0 <= x1 && !inside(x0, y)) ++x0;
        while (x1 >= x0 && !inside(x1, y)) --x1;
        if (x0 > x1) continue;
        brush.putRow(static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y));
        brush.touch(static_cast<int32_t>(x0), static_cast<int32_t>(x1), static_cast<int32_t>(y),
                    static_cast<int32_t>(y));
    }
}

}  // namespace

Rgba8Px ConvertColor(float r, float g, float b, float a) {
    auto channel = [](float v) -> uint8_t {
        if (!(v > 0.0f)) return 0;  // also NaN
        if (v > 1.0f) v = 1.0f;
        return static_cast<uint8_t>(RoundHalfEven(v * 255.0f));
    };
    return {channel(r), channel(g), channel(b), channel(a)};
}

int32_t TruncToInt32(float v) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

BrushRect HandleSetPixel(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                         float endY, int widthSize, int heightSize, float radius, bool setColor) {
    return HandleSetPixelRows(currentPixel, colorSet, startX, startY, endX, endY, widthSize, heightSize, radius,
                              setColor, 0, heightSize);
}

BrushRect HandleSetPixelRows(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                             float endY, int widthSize, int heightSize, float radius, bool setColor, int rowBegin,
                             int rowEnd) {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, heightSize);
    if (!currentPixel || widthSize <= 0 || heightSize <= 0 || rowBegin >= rowEnd) return {};
    // Points come from whole-pixel mapping and are always finite; a non-finite
    // point or radius would make the step loops endless, so it paints nothing.
    if (!std::isfinite(startX) || !std::isfinite(startY) || !std::isfinite(endX) || !std::isfinite(endY) ||
        !std::isfinite(radius))
        return {};

    Brush brush(currentPixel, colorSet, widthSize, heightSize, setColor, rowBegin, rowEnd);

    const float dx = endX - startX;
    const float dy = endY - startY;
    const float mag = SqrtF(dx * dx + dy * dy);
    float theta = 0.0f;
    if (!(mag < 1e-15f)) theta = AcosF(std::clamp(dx / mag, -1.0f, 1.0f)) * 57.29578f;
    const float n = std::max(std::fabs(dx), std::fabs(dy));
    const bool horizontal = theta < 45.0f || theta > 135.0f;
    const float rad = theta * 0.017453292f;
    const int64_t L =
        std::abs(WholeToInt64(RoundHalfEven((horizontal ? CosF(rad) : SinF(rad)) * radius)));

    // Steps k = 0, 1, ... while k < n. Along the stroke the main coordinate
    // of S + t (E - S) moves one way only (every float step is monotone), so
    // the steps whose run crosses the texture form one run of k too: find it
    // by bisection rather than walking a far-off point across the screen.
    const int64_t steps = n > 0.0f ? WholeToInt64(std::ceil(n)) : 0;
    if (steps > 0) {
        auto lerp = [n](float s, float d, int64_t k) {
            float t = std::clamp(static_cast<float>(k) / n, 0.0f, 1.0f);
            return s + d * t;
        };
        const float mainStart = horizontal ? startX : startY;
        const float mainDelta = horizontal ? dx : dy;
        const float crossStart = horizontal ? startY : startX;
        const float crossDelta = horizontal ? dy : dx;
        const int mainLimit = horizontal ? widthSize : heightSize;
        const int crossLimit = horizontal ? heightSize : widthSize;
        const float lim = static_cast<float>(mainLimit);
        auto mainAt = [&](int64_t k) { return lerp(mainStart, mainDelta, k); };

        int64_t kFirst, kEnd;
        if (mainDelta >= 0.0f) {
            kFirst = FirstTrue(0, steps - 1, [&](int64_t k) { return mainAt(k) > -1.0f; });
            kEnd = FirstTrue(0, steps - 1, [&](int64_t k) { return mainAt(k) >= lim; });
        } else {
            kFirst = FirstTrue(0, steps - 1, [&](int64_t k) { return mainAt(k) < lim; });
            kEnd = FirstTrue(0, steps - 1, [&](int64_t k) { return mainAt(k) <= -1.0f; });
        }
        // One step of slack each side; the per-pixel bounds check has the last word.
        kFirst = std::max<int64_t>(0, kFirst - 1);
        kEnd = std::min<int64_t>(steps, kEnd + 1);

        if (horizontal) {
            // Each step is a vertical run: walking one run at a time strides a
            // whole row per pixel, which thrashes the cache. Every write puts
            // the same colour, so the order is free: take a block of steps
            // and sweep it row by row.
            constexpr int kBlock = 64;
            struct Step { int32_t x; float cross; int64_t first, last; };
            Step block[kBlock];
            for (int64_t k0 = kFirst; k0 < kEnd; k0 += kBlock) {
                int count = 0;
                int64_t iLo = INT64_MAX, iHi = INT64_MIN;
                for (int64_t k = k0; k < std::min<int64_t>(kEnd, k0 + kBlock); ++k) {
                    const int32_t m = TruncToInt32(mainAt(k));
                    if (m < 0 || m >= mainLimit) continue;
                    const float cross = lerp(crossStart, crossDelta, k);
                    const Range run = ClipOffsets(cross, -L, L, rowEnd, rowBegin);
                    if (run.first > run.last) continue;
                    block[count++] = {m, cross, run.first, run.last};
                    iLo = std::min(iLo, run.first);
                    iHi = std::max(iHi, run.last);
                }
                Extent xs, ys;
                for (int64_t i = iLo; i <= iHi; ++i) {
                    const float fi = static_cast<float>(i);
                    for (int j = 0; j < count; ++j) {
                        const Step& st = block[j];
                        if (i < st.first || i > st.last) continue;
                        const int32_t y = TruncToInt32(st.cross + fi);
                        if (brush.put(st.x, y)) {
                            xs.add(st.x);
                            ys.add(y);
                        }
                    }
                }
                if (!xs.empty()) brush.touch(xs.lo, xs.hi, ys.lo, ys.hi);
            }
        } else {
            // Each step is a horizontal run, already contiguous in memory.
            for (int64_t k = kFirst; k < kEnd; ++k) {
                const int32_t y = TruncToInt32(mainAt(k));
                if (y < rowBegin || y >= rowEnd) continue;
                const float cross = lerp(crossStart, crossDelta, k);
                const Range run = ClipOffsets(cross, -L, L, crossLimit);
                Extent xs;
                for (int64_t i = run.first; i <= run.last; ++i) {
                    const int32_t x = TruncToInt32(cross + static_cast<float>(i));
                    if (brush.put(x, y)) xs.add(x);
                }
                if (!xs.empty()) brush.touch(xs.lo, xs.hi, y, y);
            }
        }
    }

    if (steps > 0 && radius > 0.0f) PaintSides(brush, startX, startY, endX, endY, radius);

    const int64_t r0 = WholeToInt64(RoundHalfEven(radius));
    if (r0 >= 0 && radius > 0.0f) {
        const DiscRows* disc = CachedDisc(radius, r0);
        PaintCap(brush, startX, startY, radius, r0, disc);
        // A tap's two caps are the same disc; writing it twice changes nothing.
        if (endX != startX || endY != startY) PaintCap(brush, endX, endY, radius, r0, disc);
    }
    return brush.rect();
}

int64_t BrushFramePixels(float startX, float startY, float endX, float endY, int widthSize, int heightSize,
                         float radius) {
    if (!std::isfinite(startX) || !std::isfinite(startY) || !std::isfinite(endX) || !std::isfinite(endY) ||
        !std::isfinite(radius) || widthSize <= 0 || heightSize <= 0)
        return 0;
    const double r = std::fabs(double(radius)) + 2;
    auto span = [r](double a, double b, int limit) {
        double lo = std::max(0.0, std::min(a, b) - r), hi = std::min(double(limit), std::max(a, b) + r);
        return hi > lo ? hi - lo : 0.0;
    };
    return static_cast<int64_t>(span(startX, endX, widthSize) * span(startY, endY, heightSize));
}

BrushRect HandleSetPixelBands(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                              float endY, int widthSize, int heightSize, float radius, bool setColor, int bands) {
    if (bands <= 1 || heightSize <= 1 || !std::isfinite(startY) || !std::isfinite(endY) || !std::isfinite(radius))
        return HandleSetPixel(currentPixel, colorSet, startX, startY, endX, endY, widthSize, heightSize, radius,
                              setColor);
    // Split the rows the stroke can reach; the first band starts at row 0 and the last
    // ends at the top, so a row outside the estimate still belongs to a band.
    const double r = std::fabs(double(radius)) + 2;
    const int y0 = static_cast<int>(std::clamp(std::floor(std::min(startY, endY) - r), 0.0, double(heightSize)));
    const int y1 = static_cast<int>(std::clamp(std::ceil(std::max(startY, endY) + r), double(y0), double(heightSize)));
    bands = std::min(bands, std::max(1, y1 - y0));
    std::vector<BrushRect> rects(static_cast<size_t>(bands));
    eng::parallelFor(bands, 1, [&](int begin, int end) {
        for (int b = begin; b < end; ++b) {
            int from = b == 0 ? 0 : y0 + int(int64_t(y1 - y0) * b / bands);
            int to = b == bands - 1 ? heightSize : y0 + int(int64_t(y1 - y0) * (b + 1) / bands);
            rects[size_t(b)] = HandleSetPixelRows(currentPixel, colorSet, startX, startY, endX, endY, widthSize,
                                                  heightSize, radius, setColor, from, to);
        }
    });
    BrushRect all;
    for (const BrushRect& r : rects) {
        if (r.empty()) continue;
        if (all.empty()) all = r;
        else all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
    }
    return all;
}

BrushRect HandleSetPixelJob(uint8_t* currentPixel, Rgba8Px colorSet, float startX, float startY, float endX,
                            float endY, int widthSize, int heightSize, float radius, bool setColor) {
    const int64_t work = BrushFramePixels(startX, startY, endX, endY, widthSize, heightSize, radius);
    // Handing a frame to sleeping workers costs more than a small frame itself: in play
    // frames are 11 ms apart, long after the pool's spin has ended.
    if (work < kBrushPixelsForWorkers)
        return HandleSetPixel(currentPixel, colorSet, startX, startY, endX, endY, widthSize, heightSize, radius,
                              setColor);
    const int bands = static_cast<int>(
        std::min<int64_t>(eng::jobConcurrency(), std::max<int64_t>(4, work / kBrushPixelsPerBand)));
    return HandleSetPixelBands(currentPixel, colorSet, startX, startY, endX, endY, widthSize, heightSize, radius,
                               setColor, bands);
}

namespace {

// Fixed-size blocks with a branch-free body, so the compiler vectorises the inner
// loop without needing a cost model that allows epilogues. `counts` takes a pixel
// as one 32-bit word (bytes r, g, b, a in memory order).
template <class CountsPixel>
int CountPixels(const uint8_t* px, int pixelCount, CountsPixel counts) {
    constexpr int kBlock = 16;
    uint32_t total = 0;
    int i = 0;
    for (; i + kBlock <= pixelCount; i += kBlock) {
        uint32_t words[kBlock];
        std::memcpy(words, px + 4 * static_cast<size_t>(i), sizeof words);
        uint32_t c = 0;
        for (int j = 0; j < kBlock; ++j) c += counts(words[j]) ? 1u : 0u;
        total += c;
    }
    for (; i < pixelCount; ++i) total += counts(LoadPx(px + 4 * static_cast<size_t>(i))) ? 1u : 0u;
    return static_cast<int>(total);
}

}  // namespace

int CountErased(const uint8_t* px, int pixelCount) {
    return CountPixels(px, pixelCount, [](uint32_t w) { return w == kMarkerWord; });
}

int CountVisible(const uint8_t* px, int pixelCount) {
    return CountPixels(px, pixelCount, [](uint32_t w) { return (w & kAlphaMask) != 0; });
}

namespace {

// Big enough that a chunk costs far more than handing it to a worker.
constexpr int kCountChunkPixels = 1 << 16;

template <int (*Count)(const uint8_t*, int)>
int CountInJobs(const uint8_t* px, int pixelCount) {
    if (pixelCount <= 0) return 0;
    std::atomic<int> total{0};
    eng::parallelFor(pixelCount, kCountChunkPixels, [&](int begin, int end) {
        total.fetch_add(Count(px + 4 * static_cast<size_t>(begin), end - begin), std::memory_order_relaxed);
    });
    return total.load(std::memory_order_relaxed);
}

}  // namespace

int CountErasedJob(const uint8_t* px, int pixelCount) { return CountInJobs<CountErased>(px, pixelCount); }
int CountVisibleJob(const uint8_t* px, int pixelCount) { return CountInJobs<CountVisible>(px, pixelCount); }

void ResetPixelSerial(uint8_t* textureArr, const uint8_t* textureArrReset, int pixelCount) {
    for (int i = 0; i < pixelCount; ++i) {
        size_t o = 4 * static_cast<size_t>(i);
        StorePx(textureArr + o, LoadPx(textureArrReset + o));
    }
}

void ResetPixelParallel(uint8_t* textureArr, const uint8_t* textureArrReset, int pixelCount) {
    if (pixelCount <= 0) return;
    // The batch of 60 pixels stays the unit that splits the array, but one task
    // takes a contiguous run of many batches: handing out single 240-byte
    // batches costs more in scheduling than the copy itself (see the bench
    // README), while runs of batches copy at memory speed.
    constexpr int kMinBatchesPerTask = 256;
    const int batches = (pixelCount + kResetBatchPixels - 1) / kResetBatchPixels;
    const int tasksWanted = 4 * eng::jobConcurrency();
    const int perTask = std::max(kMinBatchesPerTask, (batches + tasksWanted - 1) / tasksWanted);
    eng::parallelFor(batches, perTask, [&](int firstBatch, int endBatch) {
        size_t begin = static_cast<size_t>(firstBatch) * kResetBatchPixels;
        size_t end = std::min(static_cast<size_t>(endBatch) * kResetBatchPixels, static_cast<size_t>(pixelCount));
        std::memcpy(textureArr + 4 * begin, textureArrReset + 4 * begin, 4 * (end - begin));
    });
}

void ResetErasedOnly(uint8_t* textureArr, const uint8_t* reset, int pixelCount) {
    for (int i = 0; i < pixelCount; ++i) {
        size_t o = 4 * static_cast<size_t>(i);
        uint32_t w = LoadPx(textureArr + o);
        if (w == kMarkerWord) StorePx(textureArr + o, LoadPx(reset + o));
    }
}

void ClearVisible(uint8_t* px, int pixelCount) {
    for (int i = 0; i < pixelCount; ++i) {
        size_t o = 4 * static_cast<size_t>(i);
        uint32_t w = LoadPx(px + o);
        // Erased markers go too: a cleared sprite has nothing erased left to count.
        StorePx(px + o, ((w & kAlphaMask) != 0 || w == kMarkerWord) ? 0u : w);
    }
}

}  // namespace erase
