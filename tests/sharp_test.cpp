// Drawing at the frame's own pixels: the layout is the same at every size, art the engine
// draws itself is rasterized again at the size it is shown, and the erase mask keeps its
// own pixels whatever the screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/draw/art_room.h"
#include "engine/scenefile/loader.h"
#include "engine/draw/render.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"
#include "engine/platform/window.h"
#include "game/erase/mask_finger.h"
#include "game/erase/pixel_kernels.h"

using namespace eng;
using nlohmann::json;

namespace {

// Gives an empty image when no renderer can be made, so a caller that checks the width fails there
// rather than on a null pointer.
Image drawAt(Scene& s, int w, int h) {
    auto rs = RenderServer::createHeadless(w, h);
    if (!rs) return {};
    rs->draw(s);
    return rs->readPixels();
}

// A plain mean of the three channels that ignores alpha. It is enough to place a pixel between two
// known colours.
float lum(Rgba8 p) { return (p.r + p.g + p.b) / 3.0f; }

// Pixels partway between the backdrop and the ink: the wider an edge is smeared, the more.
int softPixels(const Image& img, Rgba8 backdrop, Rgba8 ink) {
    float a = lum(backdrop), b = lum(ink);
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // t is 0 at the backdrop and 1 at the ink, and the division works whichever of the two
            // is brighter. With a backdrop of about 242 and ink of about 35, a pixel of 138 gives
            // t = 0.5 and is counted; the limits at 0.15 and 0.85 leave out nearly solid pixels.
            float t = (lum(img.at(x, y)) - a) / (b - a);
            n += t > 0.15f && t < 0.85f;
        }
    return n;
}

// The same colour as the fill #202028 and the 32, 32, 40 panel and text colours below. softPixels
// needs the drawn ink to match it.
constexpr Rgba8 kInk{32, 32, 40, 255};

// Builds at 100 pixels per unit, so a size of 1.5 x 0.8 becomes an image of 150 x 80.
Node* worldArt(Scene& s, const json& desc, Vec3 at = {}) {
    Node* n = s.createNode("art");
    n->setLocalPosition(at);
    n->add<SpriteRenderer>()->sprite = buildSprite(desc, 100, "test");
    return n;
}

// Returns the widget, not the canvas, so the caller can add an image or text to the node that
// holds the rectangle.
Node* canvasNode(Scene& s, Vec3 at, float w, float h) {
    Node* canvas = s.createNode("Canvas");
    canvas->add<Canvas>();
    Node* n = s.createNode("widget", canvas);
    n->setLocalPosition(at);
    auto* r = n->add<UiRect>();
    r->width = w;
    r->height = h;
    return n;
}

}  // namespace

TEST(NativeFrame, LayoutIsTheSameAtEverySizeAndTheScreenshotHasTheFramesSize) {
    struct Case { int w, h; };
    for (Case c : {Case{720, 1280}, Case{1080, 1920}, Case{1440, 2560}}) {
        Scene s;
        worldArt(s, {{"shape", "rect"}, {"size", {1, 1}}, {"fill", "#ff0000"}}, {1, 2, 0});
        auto rs = RenderServer::createHeadless(c.w, c.h);
        ASSERT_NE(rs, nullptr);
        rs->draw(s);
        // The width is part of the name, so the three sizes write to different files.
        auto file = std::filesystem::path(::testing::TempDir()) / ("sharp_" + std::to_string(c.w) + ".png");
        ASSERT_TRUE(rs->screenshot(file.string()));
        Image img = loadPng(file.string());
        std::filesystem::remove(file);
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        // The 1 x 1 unit square at (1, 2) covers logical [410, 510) x [790, 890) at any size.
        const float k = c.w / 720.0f;
        // Turns logical coordinates into pixels of this frame. At 1080 wide k is 1.5, so (460,
        // 840) is read at (690, 1260).
        auto at = [&](float x, float y) { return img.at(int(x * k), int(y * k)); };
        EXPECT_EQ(at(460, 840), (Rgba8{255, 0, 0, 255})) << c.w;
        EXPECT_EQ(at(412, 792), (Rgba8{255, 0, 0, 255})) << c.w;
        EXPECT_NE(at(405, 840), (Rgba8{255, 0, 0, 255})) << c.w;
        EXPECT_NE(at(460, 895), (Rgba8{255, 0, 0, 255})) << c.w;
        // The middle of the frame is logical x 360 at any width.
        EXPECT_EQ(rs->frameToScreen(c.w / 2.0f, c.h / 2.0f).x, 360) << c.w;
    }
}

TEST(NativeFrame, AnotherShapeIsLetterboxed) {
    Scene s;
    worldArt(s, {{"shape", "rect"}, {"size", {7.2, 12.8}}, {"fill", "#ff0000"}});
    // The scale is 1000 / 1280 = 0.78125, so the picture runs from x = 218.75 to 781.25. The
    // samples at 210 and 790 lie just outside it, and 225 just inside.
    auto rs = RenderServer::createHeadless(1000, 1000);
    rs->draw(s);
    Image img = rs->readPixels();
    ASSERT_EQ(img.width, 1000);
    // 720 x 1280 fits 1000 high: 562.5 wide, centred, black bars either side.
    EXPECT_EQ(img.at(500, 500), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.at(225, 500), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img.at(210, 500), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(img.at(790, 500), (Rgba8{0, 0, 0, 255}));
    // The upper left corner of the picture, not of the frame, is logical (0, 1280): frame y grows
    // downwards and logical y upwards.
    Vec2 topLeft = rs->frameToScreen(218.75f, 0);
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 1280, 1e-3);
}

// At 1440 x 2560 an edge is as narrow as at 720 x 1280, not twice as wide as a scaled-up
// frame would make it.
TEST(NativeFrame, EdgesAreSharperThanTheSmallFrameScaledUp) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> build;
    };
    const Case cases[] = {
        {"shape sprite", [](Scene& s) { worldArt(s, {{"shape", "ellipse"}, {"size", {3, 3}}, {"fill", "#202028"}}); }},
        {"outlined layers", [](Scene& s) {
             worldArt(s, {{"layers", {{{"shape", "polygon"}, {"size", {2, 2}}, {"fill", "#202028"},
                                       {"points", {{0, 0}, {2, 0.3}, {1, 2}}}}}},
                          {"size", {3, 3}}});
         }},
        {"rounded panel", [](Scene& s) {
             auto* img = canvasNode(s, {360, 640, 0}, 400, 300)->add<UiImage>();
             img->color = {32 / 255.0f, 32 / 255.0f, 40 / 255.0f, 1};
             img->cornerRadius = 60;
         }},
        {"text", [](Scene& s) {
             auto* t = canvasNode(s, {360, 640, 0}, 600, 200)->add<Text>();
             t->text = "Sharp as a tack";
             t->fontSize = 60;
             t->color = {32 / 255.0f, 32 / 255.0f, 40 / 255.0f, 1};
         }},
    };
    for (const Case& c : cases) {
        Scene s;
        c.build(s);
        // Both images come from the same scene, so the frame size is the only difference between
        // them.
        Image small = drawAt(s, 720, 1280), big = drawAt(s, 1440, 2560);
        ASSERT_EQ(big.width, 1440);
        // Must equal the backdrop that the renderer clears to, as softPixels measures from it.
        Rgba8 bg = toRgba8(Color{0.93f, 0.95f, 0.97f, 1});
        int native = softPixels(big, bg, kInk), scaled = softPixels(scaleImage(small, 1440, 2560), bg, kInk);
        EXPECT_GT(native, 0) << c.what << ": edges are smoothed, not stair-stepped";
        // Doubling a small frame doubles both the length and the width of an edge, while drawing
        // natively doubles only the length. About half as many soft pixels are expected, and 0.7
        // leaves room for rounding.
        EXPECT_LT(native, scaled * 0.7) << c.what << ": " << native << " soft pixels drawn natively, " << scaled
                                        << " scaled up";
    }
}

TEST(ArtRoom, RasterScaleNeverFallsShortAndStepsAreFew) {
    // Some values sit just above a step, such as 1.0005 and 2.0001, where a strict rounding up
    // would waste a whole step.
    for (float d : {0.25f, 0.9f, 1.0f, 1.0005f, 1.05f, 1.5f, 2.0f, 2.0001f, 3.7f}) {
        float r = ArtRoom::rasterScale(d);
        // Scales up to about 1 use the authored image, so nothing is rasterized smaller than
        // authored.
        if (d <= 1.001f) {
            EXPECT_EQ(r, 1.0f) << d;
        } else {
            EXPECT_GE(r, d * 0.999f) << d;
            // Steps are a factor of 2^(1/8), about 1.09, apart, so the chosen one is less than 10
            // percent too large.
            EXPECT_LT(r, d * 1.1f) << d;
        }
    }
    EXPECT_EQ(ArtRoom::scaleStep(1.0f), 1.0f);
    EXPECT_EQ(ArtRoom::scaleStep(2.0f), 2.0f);
    // Zero gives the smallest step and not zero, which would make an empty image.
    EXPECT_EQ(ArtRoom::scaleStep(0.0f), 1.0f / 16);
    // Unlike rasterScale, scaleStep does go below 1, yet it still never falls short of what was
    // asked.
    EXPECT_GE(ArtRoom::scaleStep(0.7f), 0.7f);
}

TEST(ArtRoom, TheAuthoredImageIsWhatTheLoaderGivesAndFinerCopiesScaleWithIt) {
    json desc = {{"shape", "roundrect"}, {"size", {1.5, 0.8}}, {"radius", 0.2}, {"fill", "#3366cc"},
                 {"outline", "#112244"}, {"outlineWidth", 4}};
    auto sprite = buildSprite(desc, 100, "test");
    ASSERT_NE(sprite->art, nullptr);
    ShapeStyle st;
    st.fill = parseColor("#3366cc");
    st.outline = parseColor("#112244");
    st.outlineWidth = 4;
    // At 100 pixels per unit the size becomes 150 x 80 and the radius 20. The outline width of 4
    // is already in pixels and stays as it is.
    EXPECT_EQ(sprite->texture->image.rgba, makeShapeImage("roundrect", 150, 80, st, 20).rgba);
    // The same description gives the same texture; a finer copy is drawn, not scaled.
    EXPECT_EQ(buildSprite(desc, 100, "again")->texture, sprite->texture);
    auto fine = ArtRoom::shared().art(*sprite->art, 2);
    ASSERT_EQ(fine->width(), 300);
    ASSERT_EQ(fine->height(), 160);
    // At scale 2 every pixel measure doubles: outline 8, radius 40, size 300 x 160. Leaving the
    // outline at 4 would make it look thinner on screen.
    st.outlineWidth = 8;
    EXPECT_EQ(fine->image.rgba, makeShapeImage("roundrect", 300, 160, st, 40).rgba);
    uint64_t made = ArtRoom::shared().rasterizations();
    EXPECT_EQ(ArtRoom::shared().art(*sprite->art, 2), fine);
    // The counter proves that the second request was answered from the cache and not drawn again.
    EXPECT_EQ(ArtRoom::shared().rasterizations(), made);
}

TEST(ArtRoom, TheBudgetDropsFinerCopiesButNeverTheAuthoredOnes) {
    ArtRoom& room = ArtRoom::shared();
    auto sprite = buildSprite({{"shape", "ellipse"}, {"size", {2, 2}}, {"fill", "#804020"}}, 100, "test");
    // A budget of one byte is smaller than any copy, so each new copy pushes out the ones before
    // it.
    room.setBudget(1);
    for (float k : {1.5f, 2.0f, 3.0f}) room.art(*sprite->art, k);
    // The authored side is 200 pixels, so scale 3 gives 600 x 600 at 4 bytes a pixel, 1,440,000
    // bytes.
    EXPECT_LE(room.cachedBytes(), size_t(600 * 600 * 4));  // the last one only
    EXPECT_EQ(room.art(*sprite->art), sprite->texture);
    // The room is shared by the whole process. Leaving the budget at one byte would make other
    // tests rasterize again and again.
    room.setBudget(size_t(128) << 20);
}

TEST(ArtRoom, AGrowingTweenRasterizesOncePerStep) {
    Scene s;
    Node* n = worldArt(s, {{"shape", "ellipse"}, {"size", {2, 2}}, {"fill", "#208040"}});
    auto rs = RenderServer::createHeadless(1440, 2560);
    // This draw makes the copy for scale 2, the ratio of 1440 to 720, so it stays out of the count
    // taken next.
    rs->draw(s);
    uint64_t before = ArtRoom::shared().rasterizations();
    // Grows from 1 to 1.3 over 31 frames. Without steps nearly every frame would need a raster of
    // its own.
    for (int f = 0; f <= 30; ++f) {
        float k = 1 + 0.3f * f / 30;
        n->setLocalScale({k, k, 1});
        rs->draw(s);
    }
    // 2x to 2.6x on screen: four steps of 2^(1/8).
    EXPECT_LE(ArtRoom::shared().rasterizations() - before, 4u);
    // The steps above 2 are about 2.18, 2.38, 2.59 and 2.83. The last scale of 2.6 lies barely
    // above the third, so both three and four are accepted.
    EXPECT_GE(ArtRoom::shared().rasterizations() - before, 3u);
}

// Fine art where the working copy is unedited, the working pixel where it was erased or
// painted; only the part over the changed rectangle is redone.
TEST(ShowEdits, UneditedPixelsShowTheFineArtEditedOnesThemselves) {
    const Rgba8 a{10, 20, 30, 255}, red{255, 0, 0, 255};
    // The two copies start out equal, because an edit is recognised as a difference between them.
    Image authored(2, 2, a), working = authored;
    // Transparent but with blue at 1, so the result must hold this very pixel and not some other
    // transparent one.
    working.set(1, 0, {0, 0, 1, 0});  // erased
    working.set(0, 1, red);           // painted
    // Twice the working size, so each working pixel covers a block of 2 x 2 fine ones.
    Image fine(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) fine.set(x, y, {uint8_t(x * 50), uint8_t(y * 50), 7, 255});
    Image out;
    // The rectangle is given in working pixels with its end excluded, so 0, 0, 2, 2 covers
    // everything.
    showEdits(out, fine, working, authored, 0, 0, 2, 2);
    ASSERT_EQ(out.width, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Rgba8 want = fine.at(x, y);
            // Working pixel (1, 0) covers fine x 2 to 3 and y 0 to 1, the erased block.
            if (x >= 2 && y < 2) want = {0, 0, 1, 0};
            if (x < 2 && y >= 2) want = red;
            EXPECT_EQ(out.at(x, y), want) << x << "," << y;
        }
    // Working pixel (1, 1) painted: only its quarter changes, though the fine art changed too.
    Image before = out;
    working.set(1, 1, red);
    // Replacing the fine art as well exposes any pixel redone outside the rectangle, as it would
    // turn to the new colour.
    fine = Image(4, 4, {1, 2, 3, 255});
    // Working (1, 1) to (2, 2) is fine (2, 2) to (4, 4); the other three quarters must keep their
    // earlier pixels.
    showEdits(out, fine, working, authored, 1, 1, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out.at(x, y), x >= 2 && y >= 2 ? red : before.at(x, y)) << x << "," << y;
}

// The same stroke over an erasable sprite, drawn every frame at 720 x 1280 or 1440 x 2560:
// the mask erases the same pixels, and the frames show the same share gone.
TEST(NativeFrame, AStrokeErasesTheSameShareAtEitherSize) {
    struct Result { int erased, total; double shownGone; };
    auto play = [](int w, int h) {
        Scene s;
        s.log.setEcho(false);
        Node* n = worldArt(s, {{"shape", "roundrect"}, {"size", {3, 2}}, {"radius", 0.3}, {"fill", "#3050d0"}});
        auto* mf = n->add<MaskFinger>();
        s.awaken(n);
        auto rs = RenderServer::createHeadless(w, h);
        // Pointer positions are logical, so the same numbers make the same stroke at both sizes.
        s.input.pointerDown({250, 610});
        for (int f = 0; f < 30; ++f) {
            s.step(1.0 / 90);
            rs->draw(s);
            // Moves 8 to the right each frame while y zigzags in steps of 12. The last move, f =
            // 29, ends at (482, 670), which is where the pointer is lifted.
            s.input.pointerMove({250 + f * 8.0f, 610 + (f % 6) * 12.0f});
        }
        s.input.pointerUp({482, 670});
        s.step(1.0 / 90);
        rs->draw(s);
        Image img = rs->readPixels();
        // The sprite covers logical [210, 510) x [540, 740); gone is where the backdrop shows.
        const float k = w / 720.0f;
        Rgba8 bg = toRgba8(rs->background);
        int gone = 0, all = 0;
        // Stays 20 logical pixels inside the sprite, clear of its smoothed rim and rounded
        // corners, so a backdrop pixel here can only come from erasing.
        for (int y = int(560 * k); y < int(720 * k); ++y)
            for (int x = int(230 * k); x < int(490 * k); ++x, ++all) gone += img.at(x, y) == bg;
        return Result{erase::CountErased(mf->tempTexture->pixels(), mf->GetTotalPixel()), mf->GetTotalPixel(),
                      double(gone) / all};
    };
    Result small = play(720, 1280), big = play(1440, 2560);
    // Without this check a stroke that missed the sprite would pass, as both runs would have
    // erased nothing.
    ASSERT_GT(small.erased, 2000);
    // The mask count is exact, as it does not depend on the frame. The share seen on screen may
    // differ by 0.01, because the eraser's edge is sampled at different pixels.
    EXPECT_EQ(big.erased, small.erased);
    EXPECT_EQ(big.total, small.total);
    EXPECT_GT(small.shownGone, 0.05);
    EXPECT_NEAR(big.shownGone, small.shownGone, 0.01);
}

// Pointer pixels of windows of several sizes land on the same logical screen points.
TEST(NativeWindow, PointerPixelsMapThroughTheLetterbox) {
    // Has to be set before the first window opens, so that no real display is needed.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    RuntimeOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "trickbox_sharp_window_test").string();
    o.echoLog = false;
    Runtime rt(o);
    struct Case { int w, h; float left; };  // left: where the logical screen starts
    for (Case c : {Case{1440, 2560, 0}, Case{540, 960, 0}, Case{1000, 1000, 218.75f}}) {
        Window win;
        ASSERT_TRUE(win.open("test", c.w, c.h)) << win.error();
        SDL_Window* sw = nullptr;
        // Events need SDL's own window id, so the ids are tried in turn. SDL returns null for an
        // id that no window has.
        for (Uint32 i = 1; i < 64 && !sw; ++i) sw = SDL_GetWindowFromID(i);
        ASSERT_NE(sw, nullptr);
        auto at = [&](int x, int y) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(sw);
            e.motion.x = x;
            e.motion.y = y;
            win.handle(e, rt);
            // The position is read after a frame has taken in the event.
            rt.step();
            return rt.scene.input.pointerPosition();
        };
        Vec2 mid = at(c.w / 2, c.h / 2);
        EXPECT_NEAR(mid.x, 360, 1.5) << c.w << "x" << c.h;
        EXPECT_NEAR(mid.y, 640, 1.5) << c.w << "x" << c.h;
        // The cast cuts 218.75 to 218, so in the square window the point lies 0.75 pixels inside
        // the bar. At 1.28 logical units per pixel that is about 0.96 off, within the tolerance of
        // 1.5.
        Vec2 corner = at(static_cast<int>(c.left), 0);
        EXPECT_NEAR(corner.x, 0, 1.5) << c.w << "x" << c.h;
        EXPECT_NEAR(corner.y, 1280, 1.5) << c.w << "x" << c.h;
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.windowID = SDL_GetWindowID(sw);
        e.tfinger.fingerId = 5;
        // SDL gives finger positions as fractions of the window. Half across is logical x 360, and
        // a quarter down from the top is 1280 x 0.75 = 960.
        e.tfinger.x = 0.5f;
        e.tfinger.y = 0.25f;
        win.handle(e, rt);
        rt.step();
        ASSERT_GE(rt.scene.input.touchCount(), 1);
        // The newest touch is taken to be the last in the list.
        Vec2 finger = rt.scene.input.touch(rt.scene.input.touchCount() - 1).position;
        EXPECT_NEAR(finger.x, 360, 1.5) << c.w << "x" << c.h;
        EXPECT_NEAR(finger.y, 960, 1.5) << c.w << "x" << c.h;
        // The runtime is shared by all three windows, so the finger is lifted and a frame run
        // before the next one opens.
        e.type = SDL_FINGERUP;
        win.handle(e, rt);
        rt.step();
        // The frame is the window's drawable size.
        win.renderer().draw(rt.scene);
        EXPECT_EQ(win.renderer().readPixels().width, c.w);
    }
    std::filesystem::remove_all(o.dataDir);
}
