#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/draw/art.h"
#include "engine/draw/emoji_svg.h"
#include "engine/draw/image.h"

using namespace eng;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kClear{0, 0, 0, 0};
constexpr Rgba8 kBackdrop{10, 20, 30, 40};  // an odd colour that no shape writes

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "art_test_" + std::to_string(::getpid()) + "_" + name;
}

bool isColourful(Rgba8 p) {
    int mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
    return p.a > 200 && mx - mn > 60;
}

int countPixels(const Image& img, bool (*pred)(Rgba8)) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += pred(img.at(x, y));
    return n;
}

bool haveFont(const char* file) { return !findFont(file).empty(); }

// Rows (top = 0) that hold any visible ink.
int inkRows(const Image& img) {
    int rows = 0;
    for (int y = 0; y < img.height; ++y) {
        bool any = false;
        for (int x = 0; x < img.width && !any; ++x) any = img.at(x, y).a > 0;
        rows += any;
    }
    return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TEST(ImageLayout, RowZeroIsTheBottomRowAndComesFirstInMemory) {
    Image img(4, 3);
    ShapeStyle red;
    red.fill = {1, 0, 0, 1};
    drawRect(img, 0, 0, 4, 1, red);
    for (int x = 0; x < 4; ++x) {
        const uint8_t* p = img.data() + 4 * x;
        EXPECT_EQ((Rgba8{p[0], p[1], p[2], p[3]}), kRed) << "x=" << x;
        EXPECT_EQ(img.at(x, 1), kClear);
        EXPECT_EQ(img.at(x, 2), kClear);
    }
    img.set(1, 2, {1, 2, 3, 4});
    EXPECT_EQ(img.data()[4 * (1 + 4 * 2) + 2], 3);
    // Out of range reads are transparent and writes are dropped, not memory errors.
    EXPECT_EQ(img.at(4, 0), kClear);
    EXPECT_EQ(img.at(0, -1), kClear);
    img.set(-1, 0, kRed);
    img.set(0, 3, kRed);
}

TEST(ImageColor, ToRgba8RoundsHalfToEvenAndClamps) {
    // A float v with v * 255 exactly k + 0.5, found by nudging rather than trusting division.
    auto half = [](int k) {
        float target = k + 0.5f;
        float v = target / 255.0f;
        for (int i = 0; i < 64 && v * 255.0f != target; ++i)
            v = std::nextafter(v, v * 255.0f < target ? 2.0f : -1.0f);
        EXPECT_EQ(v * 255.0f, target) << "no exact input for " << k;
        return v;
    };
    struct Case {
        float v;
        uint8_t want;
    } cases[] = {
        {half(0), 0},     {half(1), 2},     {half(2), 2},  {half(3), 4}, {0.5f, 128},
        {half(128), 128}, {half(254), 254}, {0.0f, 0},     {1.0f, 255},  {-0.3f, 0},
        {1.7f, 255},      {0.2f, 51},       {0.25f, 64},  // 63.75
    };
    for (const Case& c : cases) {
        Rgba8 p = toRgba8({c.v, c.v, c.v, c.v});
        EXPECT_EQ(p.r, c.want) << "v=" << c.v;
        EXPECT_EQ(p.a, c.want) << "v=" << c.v;
    }
    EXPECT_EQ(toRgba8({1, 0, 0.5f, 0.25f}), (Rgba8{255, 0, 128, 64}));
}

TEST(ImageColor, ParseColorAcceptsHexAndRejectsTheRest) {
    EXPECT_EQ(toRgba8(parseColor("#ff8000")), (Rgba8{255, 128, 0, 255}));
    EXPECT_EQ(toRgba8(parseColor("#FF800040")), (Rgba8{255, 128, 0, 64}));
    EXPECT_EQ(toRgba8(parseColor("#0a0B0c0D")), (Rgba8{10, 11, 12, 13}));
    for (const char* bad : {"", "#", "ff8000", "#ff80", "#ff80001", "#ff8000zz", "#gg8000", " #ff8000", "#ff8000 "})
        EXPECT_THROW(parseColor(bad), std::invalid_argument) << '"' << bad << '"';
}

TEST(ImageBlend, SourceOverWithHalfAlpha) {
    Image dst(3, 1, {255, 255, 255, 255});
    dst.set(1, 0, kClear);
    dst.set(2, 0, {0, 0, 255, 128});
    Image src(3, 1, {255, 0, 0, 128});
    blendOver(dst, src, 0, 0);
    EXPECT_EQ(dst.at(0, 0), (Rgba8{255, 127, 127, 255}));  // over opaque white
    EXPECT_EQ(dst.at(1, 0), (Rgba8{255, 0, 0, 128}));      // over nothing: the source itself
    // Over half blue: alpha 1 - (1-a)^2 = 0.752, red weighted 0.502 against blue 0.25.
    Rgba8 p = dst.at(2, 0);
    EXPECT_EQ(p.a, 192);
    EXPECT_NEAR(p.r, 170, 1);
    EXPECT_EQ(p.g, 0);
    EXPECT_NEAR(p.b, 85, 1);
}

TEST(ImageBlend, ClipsToTheDestinationAndUsesBottomUpOffsets) {
    Image dst(4, 4, kBackdrop);
    Image src(3, 3, kRed);
    blendOver(dst, src, 2, -1);  // covers x 2..3, y 0..1
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.at(x, y), (x >= 2 && y <= 1) ? kRed : kBackdrop) << x << "," << y;
    blendOver(dst, src, 10, 10);  // wholly outside: nothing
    blendOver(dst, src, -3, 0);
    EXPECT_EQ(dst.at(0, 3), kBackdrop);
}

TEST(ImageScale, ShrinkAveragesWithoutBleedingTransparentColour) {
    // Opaque red next to fully transparent green: the average is half-transparent red.
    Image src(2, 1);
    src.set(0, 0, kRed);
    src.set(1, 0, {0, 255, 0, 0});
    Image out = scaleImage(src, 1, 1);
    ASSERT_EQ(out.width, 1);
    EXPECT_EQ(out.at(0, 0), (Rgba8{255, 0, 0, 128}));

    // Area average: 2x2 blocks of a 4x4 image, one white pixel in each black block.
    Image chk(4, 4, {0, 0, 0, 255});
    chk.set(0, 0, {255, 255, 255, 255});
    chk.set(3, 3, {255, 255, 255, 255});
    Image q = scaleImage(chk, 2, 2);
    EXPECT_EQ(q.at(0, 0), (Rgba8{64, 64, 64, 255}));  // 63.75
    EXPECT_EQ(q.at(1, 1), (Rgba8{64, 64, 64, 255}));
    EXPECT_EQ(q.at(1, 0), (Rgba8{0, 0, 0, 255}));
}

TEST(ImageScale, GrowInterpolatesAndKeepsEnds) {
    Image src(2, 1);
    src.set(0, 0, {0, 0, 0, 255});
    src.set(1, 0, {200, 200, 200, 255});
    Image out = scaleImage(src, 4, 1);
    ASSERT_EQ(out.width, 4);
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(out.at(0, 0).r, 0);
    EXPECT_EQ(out.at(1, 0).r, 50);
    EXPECT_EQ(out.at(2, 0).r, 150);
    EXPECT_EQ(out.at(3, 0).r, 200);
    // Rows survive a vertical stretch in order (bottom stays bottom).
    Image col(1, 2);
    col.set(0, 0, kRed);
    col.set(0, 1, {0, 0, 255, 255});
    Image tall = scaleImage(col, 1, 8);
    EXPECT_EQ(tall.at(0, 0), kRed);
    EXPECT_EQ(tall.at(0, 7), (Rgba8{0, 0, 255, 255}));
    EXPECT_TRUE(scaleImage(col, 0, 5).empty());
}

TEST(ImagePng, SaveAndLoadRoundTripKeepsPixelsAndOrientation) {
    Image img(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.set(x, y, {uint8_t(x * 50), uint8_t(y * 100), uint8_t(7 + x + y), uint8_t(255 - 40 * x)});
    std::string path = tempPath("roundtrip.png");
    ASSERT_TRUE(savePng(img, path));
    Image back = loadPng(path);
    ASSERT_EQ(back.width, 5);
    ASSERT_EQ(back.height, 3);
    EXPECT_EQ(back.rgba, img.rgba);

    // In the file the first row is the top one, as every viewer expects.
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    const uint8_t* first = static_cast<const uint8_t*>(conv->pixels);
    EXPECT_EQ((Rgba8{first[0], first[1], first[2], first[3]}), img.at(0, 2));
    SDL_FreeSurface(conv);
    SDL_FreeSurface(raw);
    std::remove(path.c_str());

    EXPECT_TRUE(loadPng(tempPath("does_not_exist.png")).empty());
    EXPECT_FALSE(savePng(Image(), tempPath("empty.png")));
}

// ---------------------------------------------------------------------------------------

TEST(ArtShapes, FilledRectCoversInsideExactlyAndLeavesOutsideAlone) {
    Image img(10, 8, kBackdrop);
    ShapeStyle st;
    st.fill = parseColor("#3366ccff");
    drawRect(img, 2, 1, 5, 4, st);
    Rgba8 want = toRgba8(st.fill);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
            EXPECT_EQ(img.at(x, y), inside ? want : kBackdrop) << x << "," << y;
        }
}

TEST(ArtShapes, EdgesGetPartialCoverage) {
    Image img(6, 6);
    ShapeStyle st;
    st.fill = {1, 0, 0, 1};
    drawRect(img, 0.5f, 0.5f, 3.0f, 2.25f, st);  // x 0.5..3.5, y 0.5..2.75
    EXPECT_EQ(img.at(0, 0).a, 64);   // a quarter of the pixel
    EXPECT_EQ(img.at(1, 0).a, 128);  // half
    EXPECT_EQ(img.at(1, 1).a, 255);
    EXPECT_EQ(img.at(1, 2).a, 191);  // three quarters (191.25)
    EXPECT_EQ(img.at(3, 1).a, 128);
    EXPECT_EQ(img.at(4, 1).a, 0);
    EXPECT_EQ(img.at(1, 0).r, 255);  // colour stays red, only coverage drops
    EXPECT_EQ(img.at(1, 0).g, 0);
}

TEST(ArtShapes, EllipseFillsCentreNotCornersWithSoftRim) {
    Image img = makeShapeImage("ellipse", 40, 20, ShapeStyle{});
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 20);
    EXPECT_EQ(img.at(20, 10), (Rgba8{255, 255, 255, 255}));
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 19}, {39, 19}, {3, 3}}) EXPECT_EQ(img.at(x, y).a, 0);
    int partial = countPixels(img, [](Rgba8 p) { return p.a > 0 && p.a < 255; });
    EXPECT_GT(partial, 20);  // the whole rim is anti-aliased
    // Symmetric: left/right and top/bottom mirror.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_NEAR(img.at(x, y).a, img.at(39 - x, 19 - y).a, 1);
}

TEST(ArtShapes, OutlineWithoutFillLeavesInsideEmpty) {
    ShapeStyle st;
    st.hasFill = false;
    st.outline = {0, 0, 1, 1};
    st.outlineWidth = 3;
    for (const char* kind : {"rect", "roundrect", "ellipse"}) {
        Image img = makeShapeImage(kind, 30, 30, st, 6);
        EXPECT_EQ(img.at(15, 15), kClear) << kind;
        EXPECT_EQ(img.at(15, 1), (Rgba8{0, 0, 255, 255})) << kind;  // bottom band
        EXPECT_EQ(img.at(28, 15), (Rgba8{0, 0, 255, 255})) << kind;  // right band
        EXPECT_EQ(img.at(15, 5).a, 0) << kind;                      // just inside the band
    }
    // With a fill too, fill and outline meet without a gap.
    st.hasFill = true;
    st.fill = {1, 1, 0, 1};
    Image img = makeShapeImage("rect", 30, 30, st);
    EXPECT_EQ(img.at(15, 15), (Rgba8{255, 255, 0, 255}));
    EXPECT_EQ(img.at(0, 15), (Rgba8{0, 0, 255, 255}));
    for (int x = 0; x < 30; ++x) EXPECT_EQ(img.at(x, 15).a, 255) << x;
}

TEST(ArtShapes, RoundedRectCutsCorners) {
    Image img = makeShapeImage("roundrect", 40, 30, ShapeStyle{}, 10);
    EXPECT_EQ(img.at(0, 0).a, 0);
    EXPECT_EQ(img.at(39, 29).a, 0);
    EXPECT_EQ(img.at(0, 15).a, 255);
    EXPECT_EQ(img.at(20, 0).a, 255);
    EXPECT_EQ(img.at(5, 5).a, 255);  // inside the corner arc
    // A radius beyond half the short side is a stadium, not garbage.
    Image pill = makeShapeImage("roundrect", 40, 10, ShapeStyle{}, 100);
    EXPECT_EQ(pill.at(20, 5).a, 255);
    EXPECT_EQ(pill.at(0, 0).a, 0);
}

TEST(ArtShapes, PolygonTriangleEitherWinding) {
    std::vector<std::pair<float, float>> tri{{0, 0}, {20, 0}, {0, 20}};
    std::vector<std::pair<float, float>> rev(tri.rbegin(), tri.rend());
    Image a(20, 20), b(20, 20);
    drawPolygon(a, tri, ShapeStyle{});
    drawPolygon(b, rev, ShapeStyle{});
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_EQ(a.at(2, 2).a, 255);
    EXPECT_EQ(a.at(17, 1).a, 255);
    EXPECT_EQ(a.at(15, 15).a, 0);
    EXPECT_EQ(a.at(19, 19).a, 0);
    // On the hypotenuse, pixels are cut in half.
    EXPECT_NEAR(a.at(10, 9).a, 128, 40);
    EXPECT_EQ(makeShapeImage("polygon", 20, 20, ShapeStyle{}, 0, tri).rgba, a.rgba);
    // Too few points: nothing.
    Image c(5, 5);
    drawPolygon(c, {{0, 0}, {5, 5}}, ShapeStyle{});
    EXPECT_EQ(c.rgba, Image(5, 5).rgba);
}

TEST(ArtShapes, ThickLineHasRoundCaps) {
    Image img(40, 20);
    drawThickLine(img, 10, 10, 30, 10, 6, {0, 1, 0, 1});
    EXPECT_EQ(img.at(20, 10), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(img.at(20, 13).a, 0);   // beyond half the width
    EXPECT_EQ(img.at(8, 9).a, 255);   // inside the cap disc at (10,10), r 3
    EXPECT_GT(img.at(7, 9).a, 0);     // the disc's rim
    EXPECT_EQ(img.at(31, 10).a, 255);
    EXPECT_EQ(img.at(7, 12).a, 0);    // the cap's corner is cut off
    EXPECT_EQ(img.at(34, 10).a, 0);
    Image line = makeShapeImage("line", 40, 8, ShapeStyle{});
    EXPECT_EQ(line.at(20, 4).a, 255);
    EXPECT_EQ(line.at(0, 0).a, 0);  // the caps stay inside the image
}

TEST(ArtShapes, UnknownKindThrowsAndBadSizesAreEmpty) {
    EXPECT_THROW(makeShapeImage("circle", 10, 10, ShapeStyle{}), std::invalid_argument);
    EXPECT_TRUE(makeShapeImage("rect", 0, 10, ShapeStyle{}).empty());
    // Shapes hanging off the image clip instead of writing outside it.
    Image img(8, 8);
    drawEllipse(img, -2, 4, 6, 6, ShapeStyle{});
    drawPolygon(img, {{-10, -10}, {20, -10}, {5, 30}}, ShapeStyle{});
    EXPECT_EQ(img.at(4, 4).a, 255);
}

// ---------------------------------------------------------------------------------------

TEST(ArtEmoji, RendersInColourIntoTheBox) {
    if (!haveFont("NotoColorEmoji.ttf")) GTEST_SKIP() << "Noto Color Emoji not installed";
    Image img = renderEmoji("🧔", 64);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 64);
    EXPECT_GT(countPixels(img, isColourful), 200);
    EXPECT_EQ(img.at(0, 0).a, 0);  // corners are background
    // The cached strike gives the same pixels again, at any box size.
    EXPECT_EQ(renderEmoji("🧔", 64).rgba, img.rgba);
    Image big = renderEmoji("🧔", 150);
    EXPECT_EQ(big.width, 150);
    EXPECT_GT(countPixels(big, isColourful), 4 * 200);
    EXPECT_TRUE(renderEmoji("", 64).empty());
}

TEST(ArtText, SingleLineWrapAndNewline) {
    if (!haveFont("NotoSans-Regular.ttf") && !haveFont("DejaVuSans.ttf")) GTEST_SKIP() << "no text font";
    TextStyle st;
    st.sizePx = 24;
    Image one = renderText("Find the odd one", st);
    ASSERT_FALSE(one.empty());
    EXPECT_GT(one.width, 100);
    EXPECT_LT(one.height, 2 * 24);

    st.wrapWidthPx = 120;
    Image wrapped = renderText("Find the odd one out of these many little things", st);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GT(wrapped.height, one.height + 3 * 24);  // at least four lines

    st.wrapWidthPx = 0;
    Image two = renderText("Up\nDown", st);
    EXPECT_EQ(two.height, one.height + int(std::lround(24 * 1.15f)));

    // A single word longer than the wrap width is split, not left overflowing.
    st.wrapWidthPx = 60;
    Image split = renderText("Supercalifragilistic", st);
    EXPECT_LE(split.width, 60);
    EXPECT_GT(split.height, one.height);
}

TEST(ArtText, ColourAndAlignment) {
    if (!haveFont("NotoSans-Regular.ttf") && !haveFont("DejaVuSans.ttf")) GTEST_SKIP() << "no text font";
    TextStyle st;
    st.sizePx = 20;
    st.color = {1, 0, 0, 1};
    Image red = renderText("Tap", st);
    int inked = countPixels(red, [](Rgba8 p) { return p.a > 128; });
    EXPECT_GT(inked, 20);
    EXPECT_EQ(countPixels(red, [](Rgba8 p) { return p.a > 0 && (p.g > 0 || p.b > 0 || p.r != 255); }), 0);

    // The short second line hugs the left or right edge.
    st.color = {1, 1, 1, 1};
    auto inkColumns = [](const Image& img, int y0, int y1, int& first, int& last) {
        first = img.width, last = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y).a > 100) first = std::min(first, x), last = std::max(last, x);
    };
    st.align = TextStyle::Left;
    Image left = renderText("a wide first line\nhi", st);
    st.align = TextStyle::Right;
    Image right = renderText("a wide first line\nhi", st);
    ASSERT_EQ(left.width, right.width);
    int f, l;
    inkColumns(left, 0, left.height / 2, f, l);  // bottom half: the second line
    EXPECT_LT(f, 4);
    EXPECT_LT(l, left.width / 3);
    inkColumns(right, 0, right.height / 2, f, l);
    EXPECT_GT(f, right.width * 2 / 3);
    EXPECT_GT(l, right.width - 5);
}

TEST(ArtText, InlineEmojiIsInColourAndSizedToTheText) {
    if (!haveFont("NotoSans-Regular.ttf") || !haveFont("NotoColorEmoji.ttf")) GTEST_SKIP() << "fonts missing";
    TextStyle st;
    st.sizePx = 32;
    Image plain = renderText("Find the man", st);
    Image withEmoji = renderText("Find the 🧔 man", st);
    EXPECT_EQ(countPixels(plain, isColourful), 0);
    EXPECT_GT(countPixels(withEmoji, isColourful), 100);
    EXPECT_EQ(withEmoji.height, plain.height);  // one line, emoji fits the line
    EXPECT_GT(withEmoji.width, plain.width + 20);
    EXPECT_LT(withEmoji.width, plain.width + 3 * 32);
    // Joined sequences and variation selectors stay one emoji, not boxes.
    Image joined = renderText("👨‍👩‍👧 ❤️", st);
    EXPECT_GT(countPixels(joined, isColourful), 100);
    EXPECT_LT(joined.width, 4 * 32);
    EXPECT_GT(inkRows(joined), 20);
}

// ---------------------------------------------------------------------------------------
// Vector emoji

namespace {

// The suite needs the vector set (CI runs tools/setup.sh, which installs it): a missing set
// fails these tests with the way to get it, rather than testing the fallback twice.
::testing::AssertionResult vectorSetInstalled() {
    if (emojiSetInstalled()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the vector emoji set is missing (looked in " << emojiSetDir()
                                         << "); tools/setup.sh installs it (tools/emoji-set.sh alone does too)";
}

// Points the emoji lookup at a folder with no set for one scope, so the font path draws.
class WithoutVectorSet {
public:
    WithoutVectorSet() {
        if (const char* old = std::getenv("TRICKBOX_EMOJI_DIR")) saved_ = old, hadOld_ = true;
        setenv("TRICKBOX_EMOJI_DIR", tempPath("no-emoji-set").c_str(), 1);
    }
    ~WithoutVectorSet() {
        if (hadOld_)
            setenv("TRICKBOX_EMOJI_DIR", saved_.c_str(), 1);
        else
            unsetenv("TRICKBOX_EMOJI_DIR");
    }

private:
    std::string saved_;
    bool hadOld_ = false;
};

enum class Hue { Red, Orange, Yellow, Green, Blue, Neutral };

const char* hueName(Hue h) {
    static const char* const names[] = {"red", "orange", "yellow", "green", "blue", "neutral"};
    return names[int(h)];
}

Hue hueOf(Rgba8 p) {
    float r = p.r / 255.0f, g = p.g / 255.0f, b = p.b / 255.0f;
    float mx = std::max({r, g, b}), d = mx - std::min({r, g, b});
    if (mx < 0.2f || d / mx < 0.25f) return Hue::Neutral;
    float h = mx == r ? 60 * std::fmod((g - b) / d + 6, 6.0f) : mx == g ? 60 * ((b - r) / d + 2) : 60 * ((r - g) / d + 4);
    return h < 15 || h >= 340 ? Hue::Red : h < 40 ? Hue::Orange : h < 70 ? Hue::Yellow : h < 170 ? Hue::Green
         : h < 260 ? Hue::Blue : Hue::Red;
}

int opaquePixels(const Image& img) {
    return countPixels(img, [](Rgba8 p) { return p.a > 200; });
}

// Share of the opaque pixels whose colour passes `pred`.
template <class Pred>
double share(const Image& img, Pred pred) {
    int n = 0, opaque = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (Rgba8 p = img.at(x, y); p.a > 200) ++opaque, n += pred(p);
    return opaque ? double(n) / opaque : 0;
}

// Median over the middle rows of how many pixels the left edge takes to go from 10 % to 90 %
// alpha: about 1 for art drawn at its size, several for a bitmap blown up.
int edgeWidth(const Image& img) {
    std::vector<int> widths;
    for (int y = img.height / 4; y < img.height * 3 / 4; ++y) {
        int faint = -1;
        for (int x = 0; x < img.width; ++x) {
            int a = img.at(x, y).a;
            if (faint < 0 && a > 25) faint = x;
            if (a > 230) {
                widths.push_back(x - faint);
                break;
            }
        }
    }
    if (widths.empty()) return -1;
    std::sort(widths.begin(), widths.end());
    return widths[widths.size() / 2];
}

}  // namespace

TEST(ArtEmojiKey, CodePointsInHexWithoutTheVariationSelector) {
    const struct {
        const char* utf8;
        const char* key;
    } cases[] = {
        {"🏠", "1f3e0"},
        {"⏮️", "23ee"},   // U+FE0F dropped
        {"⏮", "23ee"},    // the same art without it
        {"❤️", "2764"},
        {"⭐", "2b50"},
        {"👋🏽", "1f44b-1f3fd"},
        {"👨‍👩‍👧", "1f468-200d-1f469-200d-1f467"},  // joiners stay
        {"🏳️‍🌈", "1f3f3-200d-1f308"},
        {"#️⃣", "0023-20e3"},  // at least four digits
        {"", ""},
        {"\xF0\x9F\x8F", ""},  // cut-off UTF-8 names no file
        {"\xC0\xAF", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(emojiKey(c.utf8), c.key) << c.utf8;
}

TEST(ArtEmojiVector, SetFolderIsWhereTheSetupScriptPutsIt) {
    // The script's version and the folder the engine reads must move together.
    std::ifstream script(std::string(TRICKBOX_CONTENT_DIR) + "/../tools/emoji-set.sh");
    ASSERT_TRUE(script) << "tools/emoji-set.sh not found";
    std::string line, version;
    while (std::getline(script, line))
        if (line.rfind("VERSION=", 0) == 0) version = line.substr(8);
    ASSERT_FALSE(version.empty());

    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) setenv(name, v->c_str(), 1);
        else unsetenv(name);
    };
    auto dir = saved("TRICKBOX_EMOJI_DIR"), xdg = saved("XDG_CACHE_HOME"), home = saved("HOME");
    unsetenv("TRICKBOX_EMOJI_DIR");
    setenv("HOME", "/home/player", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/player", 1);
    EXPECT_EQ(emojiSetDir(), "/var/cache/player/trickbox/emoji/noto-" + version);
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    EXPECT_EQ(emojiSetDir(), "/home/player/.cache/trickbox/emoji/noto-" + version);
    setenv("TRICKBOX_EMOJI_DIR", "/opt/emoji", 1);
    EXPECT_EQ(emojiSetDir(), "/opt/emoji");
    restore("TRICKBOX_EMOJI_DIR", dir);
    restore("XDG_CACHE_HOME", xdg);
    restore("HOME", home);
}

TEST(ArtEmojiVector, SharpAt400PxWhereTheScaledBitmapIsSoft) {
    ASSERT_TRUE(vectorSetInstalled());
    for (const char* e : {"⚽", "❤️", "⭐"}) {
        SCOPED_TRACE(e);
        Image sharp = renderEmoji(e, 400);
        Image soft;
        {
            WithoutVectorSet fontOnly;
            soft = renderEmoji(e, 400);
        }
        ASSERT_EQ(sharp.width, 400);
        ASSERT_EQ(soft.width, 400);
        EXPECT_LE(edgeWidth(sharp), 2);
        EXPECT_GE(edgeWidth(soft), 3);
        // Same size on screen as the font's art, so erase shares and thresholds hold.
        EXPECT_NEAR(opaquePixels(sharp), opaquePixels(soft), 0.03 * opaquePixels(soft));
    }
}

TEST(ArtEmojiVector, EachDrawsAtTheAskedSizeInItsOwnColours) {
    ASSERT_TRUE(vectorSetInstalled());
    const struct {
        const char* emoji;
        Hue hue;
        double minShare;  // of the opaque pixels
    } cases[] = {
        {"❤️", Hue::Red, 0.9},
        {"⏮️", Hue::Blue, 0.6},  // the vector art's blue-grey key; the font's is orange
        {"🏠", Hue::Orange, 0.25},
        {"👋", Hue::Yellow, 0.7},
        {"🧩", Hue::Green, 0.6},
        {"🕰️", Hue::Orange, 0.4},
        {"⭐", Hue::Yellow, 0.9},
        {"👨‍👩‍👧", Hue::Neutral, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emoji);
        EXPECT_FALSE(vectorEmoji(c.emoji, 64).empty()) << "not in the vector set";
        for (int size : {48, 150}) {
            Image img = renderEmoji(c.emoji, size);
            ASSERT_EQ(img.width, size);
            ASSERT_EQ(img.height, size);
            EXPECT_EQ(img.at(0, 0).a, 0);
            EXPECT_EQ(img.at(size - 1, size - 1).a, 0);
            EXPECT_GT(opaquePixels(img), size * size / 6);
            EXPECT_GE(share(img, [&](Rgba8 p) { return hueOf(p) == c.hue; }), c.minShare) << hueName(c.hue);
        }
    }
    // The hand's brown shading is clipped through a chain of <use>: without collapsing it the
    // rasterizer drops the shading and the hand comes out flat.
    Image hand = renderEmoji("👋", 200);
    auto brown = [](Rgba8 p) { return std::abs(p.r - 181) < 30 && std::abs(p.g - 94) < 30 && p.b < 70; };
    EXPECT_GT(share(hand, brown), 0.04);
}

TEST(ArtEmojiVector, UseChainsCollapseSoTheClipPathDraws) {
    // A red square clipped to a circle through <use> -> <use> -> circle.
    const std::string chained = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)svg"
        R"svg(<defs><circle id="c" cx="5" cy="5" r="2"/></defs><defs><use href="#c" id="u"/></defs>)svg"
        R"svg(<clipPath id="k"><use href="#u"/></clipPath>)svg"
        R"svg(<rect width="10" height="10" fill="#f00" clip-path="url(#k)"/></svg>)svg";
    std::string fixed = collapseUseChains(chained);
    EXPECT_NE(fixed.find(R"(<clipPath id="k"><use href="#c"/>)"), std::string::npos) << fixed;
    Image img = rasterizeSvg(fixed, 20, 20);
    ASSERT_EQ(img.width, 20);
    EXPECT_EQ(img.at(10, 10), kRed);
    EXPECT_EQ(img.at(1, 1).a, 0);
    EXPECT_EQ(img.at(18, 10).a, 0);

    // A <use> with its own look is a real element, not a link in a chain; loops end.
    const std::string styled = R"(<use href="#c" id="u" fill="#0f0"/><use href="#u"/>)";
    EXPECT_EQ(collapseUseChains(styled), styled);
    const std::string loop = R"(<use xlink:href="#b" id="a"/><use href="#a" id="b"/><use href="#a"/>)";
    EXPECT_NO_THROW(collapseUseChains(loop));
    const std::string none = "<svg><path d='M0 0h1'/></svg>";
    EXPECT_EQ(collapseUseChains(none), none);
    EXPECT_TRUE(rasterizeSvg("<svg", 10, 10).empty());

    // Straight alpha, rows bottom-up: a half-clear red band over the top half of the picture.
    Image band = rasterizeSvg(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                              R"(<rect width="10" height="5" fill="#f00" fill-opacity="0.5"/></svg>)", 10, 10);
    ASSERT_EQ(band.height, 10);
    EXPECT_EQ(band.at(5, 8), (Rgba8{255, 0, 0, 128}));
    EXPECT_EQ(band.at(5, 1).a, 0);
    EXPECT_TRUE(rasterizeSvg(fixed, 0, 10).empty());
}

TEST(ArtEmojiVector, WhatTheSetLacksComesFromTheFont) {
    if (!haveFont("NotoColorEmoji.ttf")) GTEST_SKIP() << "Noto Color Emoji not installed";
    ASSERT_TRUE(vectorSetInstalled());
    // The set has no flags; the font has.
    EXPECT_TRUE(vectorEmoji("🇫🇷", 64).empty());
    Image flag = renderEmoji("🇫🇷", 96);
    ASSERT_EQ(flag.width, 96);
    EXPECT_GT(share(flag, [](Rgba8 p) { return hueOf(p) == Hue::Blue; }), 0.2);
    EXPECT_GT(share(flag, [](Rgba8 p) { return hueOf(p) == Hue::Red; }), 0.2);

    // No set at all: every emoji comes from the font, in its colours.
    WithoutVectorSet fontOnly;
    EXPECT_FALSE(emojiSetInstalled());
    EXPECT_TRUE(vectorEmoji("⏮️", 64).empty());
    Image key = renderEmoji("⏮️", 96);
    ASSERT_EQ(key.width, 96);
    EXPECT_GT(share(key, [](Rgba8 p) { return hueOf(p) == Hue::Orange; }), 0.6);
}

TEST(ArtEmojiVector, InlineEmojiInTextAreDrawnFromTheVectorArt) {
    if (!haveFont("NotoSans-Regular.ttf") || !haveFont("NotoColorEmoji.ttf")) GTEST_SKIP() << "fonts missing";
    ASSERT_TRUE(vectorSetInstalled());
    TextStyle st;
    st.sizePx = 48;
    auto blue = [](Rgba8 p) { return hueOf(p) == Hue::Blue; };
    auto orange = [](Rgba8 p) { return hueOf(p) == Hue::Orange; };
    Image vector = renderText("Back ⏮️", st);
    EXPECT_GT(share(vector, blue), 3 * share(vector, orange));
    Image font;
    {
        WithoutVectorSet fontOnly;
        font = renderText("Back ⏮️", st);
    }
    EXPECT_GT(share(font, orange), 3 * share(font, blue));
    // Same layout from either source.
    EXPECT_EQ(vector.width, font.width);
    EXPECT_EQ(vector.height, font.height);

    // Emoji side by side in one word are each drawn from the vector art, one advance apart.
    Image one = renderText("⏮️", st), three = renderText("⏮️⏮️⏮️", st);
    auto opaqueBlue = [](Rgba8 p) { return p.a > 200 && hueOf(p) == Hue::Blue; };
    EXPECT_NEAR(three.width, 3 * one.width, 3);
    EXPECT_GT(share(three, blue), 3 * share(three, orange));
    EXPECT_NEAR(countPixels(three, opaqueBlue), 3 * countPixels(one, opaqueBlue), 0.05 * 3 * countPixels(one, opaqueBlue));
}

TEST(ArtEmojiVector, EveryEmojiTheContentNamesIsInTheSet) {
    ASSERT_TRUE(vectorSetInstalled());
    std::set<std::string> emoji;
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (auto it = j.find("emoji"); it != j.end() && it->is_string()) emoji.insert(it->get<std::string>());
            for (const auto& [k, v] : j.items()) collect(v);
        } else if (j.is_array()) {
            for (const auto& v : j) collect(v);
        }
    };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TRICKBOX_CONTENT_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream f(entry.path());
        collect(nlohmann::json::parse(f, nullptr, true, true));
    }
    EXPECT_GT(emoji.size(), 50u);
    for (const std::string& e : emoji) EXPECT_FALSE(vectorEmoji(e, 32).empty()) << e << " (" << emojiKey(e) << ")";
}
