// The erase mask on real sprites, driven through the pointer, and the texture checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/erase/pixel_kernels.h"

using namespace eng;

namespace {

// An opaque W x H sprite whose bottom-left corner sits at `corner` (world units; 100 px per unit).
Node* paintable(Scene& s, const char* name, int w, int h, Vec3 corner, Rgba8 fill = {200, 60, 60, 255}) {
    Node* n = s.createNode(name);
    auto* sr = n->add<SpriteRenderer>();
    sr->sprite = Sprite::fromTexture(std::make_shared<Texture>(Image(w, h, fill)), {0, 0}, 100);
    n->setLocalPosition(corner);
    return n;
}

int countErased(MaskFinger* mf) { return erase::CountErased(mf->tempTexture->pixels(), mf->GetTotalPixel()); }

erase::Rgba8Px pixelAt(MaskFinger* mf, int x, int y) {
    const uint8_t* p = mf->tempTexture->pixels() + 4 * (x + mf->tempTexture->width() * y);
    return {p[0], p[1], p[2], p[3]};
}

bool erasedAt(MaskFinger* mf, int x, int y) { return pixelAt(mf, x, y) == erase::kErasedMarker; }

struct EraseFixture : ::testing::Test {
    Scene s;
    void SetUp() override { s.log.setEcho(false); }
    // Screen point over a texture pixel of a sprite with its corner at `corner`.
    Vec2 screenOf(Vec3 corner, float px, float py) {
        Vec3 w{corner.x + px / 100.0f, corner.y + py / 100.0f, 0};
        Vec3 sc = s.camera.worldToScreen(w);
        return {sc.x, sc.y};
    }
    void tap(Vec2 p) {
        s.input.pointerDown(p);
        s.step(1.0 / 90);
        s.input.pointerUp(p);
        s.step(1.0 / 90);
    }
};

}  // namespace

TEST_F(EraseFixture, TapErasesExactlyTheDiscAroundThePixel) {
    Vec3 corner{-1, -1, 0};
    Node* n = paintable(s, "pic", 200, 200, corner);
    auto* mf = n->add<MaskFinger>();
    s.awaken(n);
    ASSERT_EQ(mf->countPixelHaveColor, 200 * 200);
    mf->tempTexture->clearDirty();  // as the renderer does after its upload
    tap(screenOf(corner, 100.5f, 100.5f));
    std::set<std::pair<int, int>> expected;
    for (int dy = -20; dy < 20; ++dy)
        for (int dx = -20; dx < 20; ++dx)
            if (dx * dx + dy * dy < 400) expected.insert({100 + dx, 100 + dy});
    int count = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (erasedAt(mf, x, y)) {
                ++count;
                EXPECT_TRUE(expected.count({x, y})) << x << "," << y;
            }
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    // Only the brush's rectangle went up, not the whole texture.
    EXPECT_LT(mf->tempTexture->dirtyX1 - mf->tempTexture->dirtyX0, 60);
}

TEST_F(EraseFixture, OverlappingSpritesEraseTogetherAndTransparentStaysUntouched) {
    Vec3 a{-1, -1, 0}, b{-0.5f, -0.5f, 0};
    Node* na = paintable(s, "a", 200, 200, a);
    Node* nb = paintable(s, "b", 200, 200, b, {0, 0, 0, 0});  // fully transparent
    auto* ma = na->add<MaskFinger>();
    auto* mb = nb->add<MaskFinger>();
    s.awaken(na);
    s.awaken(nb);
    EXPECT_EQ(mb->countPixelHaveColor, 0);
    // Make part of b visible so both have something to lose.
    for (int i = 0; i < 200 * 100 * 4; i += 4) mb->tempTexture->pixels()[i + 3] = 255;
    tap(screenOf(a, 120, 120));  // (70, 70) in b's pixels, in its visible lower half
    EXPECT_TRUE(erasedAt(ma, 120, 120));
    EXPECT_TRUE(erasedAt(mb, 70, 70));
    // A tap where b is transparent changes nothing there.
    tap(screenOf(a, 120, 190));
    EXPECT_FALSE(erasedAt(mb, 70, 140));
    const uint8_t* p = mb->tempTexture->pixels() + 4 * (70 + 200 * 140);
    EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0);
}

TEST_F(EraseFixture, ShareThresholdsAreAtLeastInSinglePrecision) {
    Node* n = paintable(s, "pic", 50, 20, {0, 0, 0});  // 1000 pixels
    auto* mf = n->add<MaskFinger>();
    s.awaken(n);
    for (int i = 0; i < 700; ++i) std::memcpy(mf->tempTexture->pixels() + 4 * i, "\0\0\1\0", 4);
    EXPECT_TRUE(Mn_CheckTexture::CheckTexture_Removed(n, 70));
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(n, 70.1f));
    // Painted pixels never count as erased, even when transparent.
    std::memcpy(mf->tempTexture->pixels() + 4 * 800, "\0\0\2\0", 4);
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(n, 70.1f));
    // 299 visible of 1000: coloured share below 30, at 300 it passes.
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_HaveColor(n, 30));
    std::memcpy(mf->tempTexture->pixels() + 4 * 699, "\1\1\1\1", 4);
    EXPECT_TRUE(Mn_CheckTexture::CheckTexture_HaveColor(n, 30));
}

TEST_F(EraseFixture, MakeOverMaskStartsEmptyButKeepsTheOriginalCount) {
    Node* n = paintable(s, "pic", 40, 25, {0, 0, 0});
    auto* mf = n->add<MaskFinger>();
    mf->MakeOverMask = true;
    mf->SetColor = true;
    mf->choseColorSet = {0.2f, 0.4f, 1, 1};
    s.awaken(n);
    EXPECT_EQ(mf->countPixelHaveColor, 1000);
    EXPECT_EQ(mf->CountPixelColor(), 0);
    EXPECT_FALSE(mf->HavePixelColor());
    // Painting writes the chosen colour, transparent pixels included.
    tap(screenOf({0, 0, 0}, 20, 12));
    EXPECT_TRUE(mf->HavePixelColor());
    const uint8_t* p = mf->tempTexture->pixels() + 4 * (20 + 40 * 12);
    EXPECT_EQ(p[0], 51);
    EXPECT_EQ(p[1], 102);
    EXPECT_EQ(p[3], 255);
}

TEST_F(EraseFixture, RestoresBringBackThePictureAndRestoreErasedKeepsPaint) {
    Vec3 corner{0, 0, 0};
    Node* n = paintable(s, "pic", 100, 100, corner);
    auto* mf = n->add<MaskFinger>();
    n->add<ResetTexture>();
    s.awaken(n);
    tap(screenOf(corner, 50, 50));
    ASSERT_GT(countErased(mf), 0);
    std::memcpy(mf->tempTexture->pixels() + 4 * 10, "\x10\x20\x30\x40", 4);  // some paint
    mf->ResetTextureDraw();
    EXPECT_EQ(countErased(mf), 0);
    EXPECT_EQ(mf->tempTexture->pixels()[4 * 10], 0x10);

    tap(screenOf(corner, 50, 50));
    mf->ResetTextureParallel();
    EXPECT_EQ(countErased(mf), 0);
    EXPECT_EQ(mf->tempTexture->pixels()[4 * 10], 200);

    // Disabling a node that carries ResetTexture restores at once.
    tap(screenOf(corner, 50, 50));
    ASSERT_GT(countErased(mf), 0);
    n->setActive(false);
    EXPECT_EQ(countErased(mf), 0);

    mf->CleanTexture();
    EXPECT_EQ(mf->CountPixelColor(), 0);

    // A won stroke then a clear (a won state that empties the sprite): the next release must
    // find nothing erased, or it would win a second time.
    n->setActive(true);
    mf->ResetTexture();
    tap(screenOf(corner, 50, 50));
    ASSERT_TRUE(Mn_CheckTexture::CheckTexture_Removed(n, 1));
    mf->CleanTexture();
    EXPECT_EQ(countErased(mf), 0);
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(n, 1));
}

TEST_F(EraseFixture, StrokeSegmentsFollowThePointer) {
    Vec3 corner{-2, -1, 0};
    Node* n = paintable(s, "pic", 400, 200, corner);
    auto* mf = n->add<MaskFinger>();
    s.awaken(n);
    s.input.pointerDown(screenOf(corner, 50, 100));
    s.step(1.0 / 90);
    for (int x = 60; x <= 350; x += 10) {
        s.input.pointerMove(screenOf(corner, static_cast<float>(x), 100));
        s.step(1.0 / 90);
    }
    s.input.pointerUp(screenOf(corner, 350, 100));
    s.step(1.0 / 90);
    EXPECT_FALSE(mf->StartDraw);
    // A horizontal band 2 * 20 + 1 tall along the path.
    for (int x : {80, 200, 320}) {
        int run = 0;
        for (int y = 0; y < 200; ++y) run += erasedAt(mf, x, y);
        EXPECT_EQ(run, 41) << x;
    }
    EXPECT_FALSE(erasedAt(mf, 200, 60));
}

// A fast slanted flick, one big move a frame, or several moves queued into each frame: the
// paint is one unbroken band as wide as the brush all the way from press to release.
TEST_F(EraseFixture, FastAndQueuedStrokesLeaveNoGaps) {
    struct Case {
        int movesPerFrame;
        float stepPixels;  // texture pixels between successive moves
    };
    const Case cases[] = {{1, 90}, {1, 160}, {4, 25}, {4, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.movesPerFrame << " moves a frame, " << c.stepPixels << " px apart");
        Scene sc;
        sc.log.setEcho(false);
        Vec3 corner{-2, -2, 0};
        Node* n = sc.createNode("canvas");
        auto* sr = n->add<SpriteRenderer>();
        sr->sprite = Sprite::fromTexture(std::make_shared<Texture>(Image(400, 400, Rgba8{255, 255, 255, 255})), {0, 0}, 100);
        n->setLocalPosition(corner);
        auto* mf = n->add<MaskFinger>();
        mf->SetColor = true;
        mf->MakeOverMask = true;
        mf->choseColorSet = {0.1f, 0.2f, 0.8f, 1};
        sc.awaken(n);
        auto at = [&](float px, float py) {
            Vec3 sp = sc.camera.worldToScreen({corner.x + px / 100.0f, corner.y + py / 100.0f, 0});
            return Vec2{sp.x, sp.y};
        };
        // Along the diagonal from (40, 60) to (360, 330).
        const float x0 = 40, y0 = 60, x1 = 360, y1 = 330;
        const float len = std::hypot(x1 - x0, y1 - y0);
        sc.input.pointerDown(at(x0, y0));
        sc.step(1.0 / 90);
        int queued = 0;
        for (float d = c.stepPixels;; d += c.stepPixels) {
            const float u = std::min(1.0f, d / len);
            sc.input.pointerMove(at(x0 + (x1 - x0) * u, y0 + (y1 - y0) * u));
            if (++queued == c.movesPerFrame) {
                sc.step(1.0 / 90);
                queued = 0;
            }
            if (u >= 1) break;
        }
        sc.input.pointerUp(at(x1, y1));
        for (int i = 0; i < 3; ++i) sc.step(1.0 / 90);
        int holes = 0;
        const double R = mf->radiusSet;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                const double u = std::clamp(((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / double(len * len), 0.0, 1.0);
                const double d = std::hypot(x - (x0 + u * (x1 - x0)), y - (y0 + u * (y1 - y0)));
                // One screen pixel of mapping slack at the band's edge.
                if (d < R - 2 && pixelAt(mf, x, y).a == 0) ++holes;
            }
        EXPECT_EQ(holes, 0);
    }
}

TEST_F(EraseFixture, MappingOfAZeroSizeSpriteIsOutsideEveryTexture) {
    Node* n = paintable(s, "pic", 10, 10, {0, 0, 0});
    auto* mf = n->add<MaskFinger>();
    s.awaken(n);
    n->setLocalScale({0, 0, 1});
    Vec2 p = mf->GetPoinOnTexture({0.05f, 0.05f, 0});
    EXPECT_EQ(p.x, -2147483648.0f);
    EXPECT_EQ(p.y, -2147483648.0f);
}

TEST_F(EraseFixture, PinchScalesInFixedStepsBetweenBounds) {
    Node* n = s.createNode("zoom");
    auto* z = n->add<ZoomObj>();
    z->minSizeScale = 0.5f;
    s.awaken(n);
    auto frame = [&](float a, float b) {
        s.input.touchMove(1, {a, 600});
        s.input.touchMove(2, {b, 600});
        s.step(1.0 / 90);
    };
    s.input.touchDown(1, {300, 600});
    s.input.touchDown(2, {400, 600});
    s.step(1.0 / 90);
    frame(300, 400);  // still fingers: no change
    EXPECT_FLOAT_EQ(n->localScale().x, 1);
    frame(295, 405);
    EXPECT_NEAR(n->localScale().x, 1.1f, 1e-5);
    EXPECT_NEAR(n->localScale().y, 1.1f, 1e-5);
    for (int i = 0; i < 40; ++i) frame(290 - i * 5.0f, 410 + i * 5.0f);
    EXPECT_EQ(n->localScale(), (Vec3{3, 3, 1}));
    for (int i = 0; i < 60; ++i) frame(100 + i * 3.0f, 600 - i * 3.0f);
    EXPECT_EQ(n->localScale(), (Vec3{0.5f, 0.5f, 1}));
    // Three fingers do nothing.
    s.input.touchDown(3, {10, 10});
    s.step(1.0 / 90);
    frame(150, 500);
    EXPECT_EQ(n->localScale(), (Vec3{0.5f, 0.5f, 1}));
}

// A paintable sprite whose scene sets no colour must still leave paint the player sees, and
// that paint must never pass for rubbed-out pixels.
TEST_F(EraseFixture, PaintWithoutAChosenColourIsVisibleAndNeverCountsAsErased) {
    Node* n = paintable(s, "canvas", 60, 40, {0, 0, 0});
    auto* mf = n->add<MaskFinger>();
    mf->MakeOverMask = true;
    mf->SetColor = true;
    s.awaken(n);
    tap(screenOf({0, 0, 0}, 30, 20));
    const erase::Rgba8Px painted = pixelAt(mf, 30, 20);
    EXPECT_NE(painted.a, 0) << "paint must be visible";
    EXPECT_NE(painted, erase::kErasedMarker);
    EXPECT_EQ(countErased(mf), 0);
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(n, 0.01f));
    EXPECT_TRUE(Mn_CheckTexture::CheckTexture_HaveColor(n, 1));
    // A restore of erased pixels takes nothing of the paint away.
    const int visible = mf->CountPixelColor();
    mf->ResetTextureDraw();
    EXPECT_EQ(mf->CountPixelColor(), visible);
    EXPECT_EQ(pixelAt(mf, 30, 20), painted);
}

// Erasing still writes exactly the marker, whatever colour the scene left in the field.
TEST_F(EraseFixture, ErasingWritesTheMarkerWhateverColourIsSet) {
    Node* n = paintable(s, "pic", 60, 40, {0, 0, 0});
    auto* mf = n->add<MaskFinger>();
    mf->choseColorSet = {1, 0, 0, 1};
    s.awaken(n);
    tap(screenOf({0, 0, 0}, 30, 20));
    EXPECT_TRUE(erasedAt(mf, 30, 20));
}

// A MaskFinger on a node without a usable sprite logs one error naming the node and then
// stays out of the way: no crash on set-up, mapping, strokes, restores or checks.
TEST_F(EraseFixture, MaskWithoutASpriteIsAnErrorNotACrash) {
    enum class Missing { Renderer, Sprite, Texture };
    for (Missing what : {Missing::Renderer, Missing::Sprite, Missing::Texture}) {
        SCOPED_TRACE(static_cast<int>(what));
        Scene scene;
        scene.log.setEcho(false);
        Node* level = scene.createNode("SomeLevel");
        Node* n = scene.createNode("Ghost", level);
        if (what != Missing::Renderer) {
            auto* sr = n->add<SpriteRenderer>();
            if (what == Missing::Texture) sr->sprite = std::make_shared<Sprite>();
        }
        auto* mf = n->add<MaskFinger>();
        Vec2 before = mf->GetPoinOnTexture({0, 0, 0});  // before set-up
        EXPECT_EQ(before.x, -2147483648.0f);
        scene.awaken(level);
        bool named = false;
        for (auto& line : scene.log.lines())
            named |= line.level == Log::Level::Error && line.text.find("SomeLevel/Ghost") != std::string::npos;
        EXPECT_TRUE(named) << "the error names the node and its level";
        Vec2 p = mf->GetPoinOnTexture({0, 0, 0});
        EXPECT_EQ(p.x, -2147483648.0f);
        EXPECT_EQ(p.y, -2147483648.0f);
        scene.input.pointerDown({360, 640});
        scene.step(1.0 / 90);
        scene.input.pointerUp({360, 640});
        scene.step(1.0 / 90);
        mf->ResetTexture();
        mf->ResetTextureParallel();
        mf->ResetTextureDraw();
        mf->CleanTexture();
        EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(n, 0));
        EXPECT_FALSE(Mn_CheckTexture::CheckTexture_HaveColor(n, 0));
        EXPECT_EQ(mf->GetTotalPixel(), 0);
    }
}

TEST(ConvertSpriteToTexture, SpriteWithoutATextureGivesAnEmptyTexture) {
    auto tex = Mn_CheckTexture::ConvertSpriteToTexture(Sprite{});
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width() * tex->height(), 0);
}
