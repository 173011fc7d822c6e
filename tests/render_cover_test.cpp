// What an opaque full-screen panel hides is not drawn; anything less than that still is.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/draw/render.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

struct CoverScene {
    Scene scene;
    Node *world, *under, *cover, *over, *canvas;

    CoverScene() {
        world = scene.createNode("world");
        world->add<SpriteRenderer>()->sprite =
            Sprite::fromTexture(std::make_shared<Texture>(Image(100, 100, {255, 0, 0, 255})), {0.5f, 0.5f}, 100);
        canvas = scene.createNode("canvas");
        canvas->add<Canvas>();
        under = panel("under", {100, 100}, 100, 100, {0, 1, 0, 1});
        cover = panel("cover", {360, 640}, 720, 1280, {0.9f, 0.9f, 1, 1});
        over = panel("over", {600, 1200}, 100, 100, {0, 0, 1, 1});
    }
    Node* panel(const char* name, Vec2 at, float w, float h, Color c) {
        Node* n = scene.createNode(name, canvas);
        n->setLocalPosition({at.x, at.y, 0});
        auto* r = n->add<UiRect>();
        r->width = w;
        r->height = h;
        n->add<UiImage>()->color = c;
        return n;
    }
};

bool near(Rgba8 a, Rgba8 b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }

}  // namespace

TEST(RenderCover, AnOpaqueFullScreenPanelHidesTheWorldAndEarlierWidgets) {
    struct Case {
        const char* what;
        std::function<void(CoverScene&)> change;
        bool covers;
    };
    const std::vector<Case> cases = {
        {"opaque and full screen", [](CoverScene&) {}, true},
        {"larger than the screen", [](CoverScene& s) { s.cover->get<UiRect>()->width = 900; }, true},
        {"nearly opaque", [](CoverScene& s) { s.cover->get<UiImage>()->color.a = 0.99f; }, false},
        {"rounded corners", [](CoverScene& s) { s.cover->get<UiImage>()->cornerRadius = 30; }, false},
        {"tilted", [](CoverScene& s) { s.cover->setLocalRotation(5); }, false},
        {"one pixel short", [](CoverScene& s) { s.cover->get<UiRect>()->height = 1279; }, false},
        {"a picture, not a panel", [](CoverScene& s) {
             s.cover->get<UiImage>()->sprite =
                 Sprite::fromTexture(std::make_shared<Texture>(Image(72, 128, {255, 255, 255, 0})), {0.5f, 0.5f}, 100);
         }, false},
        {"disabled", [](CoverScene& s) { s.cover->get<UiImage>()->setEnabled(false); }, false},
        {"a greyed button", [](CoverScene& s) { s.cover->add<Button>()->interactable = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoverScene s;
        c.change(s);
        auto rs = RenderServer::createHeadless(360, 640);
        ASSERT_NE(rs, nullptr);
        rs->draw(s.scene);
        Image img = rs->readPixels();
        // The world sprite's texture reaches the device only when it is drawn.
        int before = rs->textureCount();
        s.world->get<SpriteRenderer>()->sprite =
            Sprite::fromTexture(std::make_shared<Texture>(Image(100, 100, {255, 0, 0, 255})), {0.5f, 0.5f}, 100);
        rs->draw(s.scene);
        EXPECT_EQ(rs->textureCount() > before, !c.covers) << "the hidden world was drawn, or the shown one was not";
        // Whatever is skipped, what is above the cover is drawn: the blue panel at the top right.
        EXPECT_TRUE(near(img.at(300, 600), {0, 0, 255, 255}));
        if (c.covers) {
            EXPECT_TRUE(near(img.at(180, 320), {230, 230, 255, 255})) << "the cover's own colour in the middle";
            EXPECT_TRUE(near(img.at(50, 50), {230, 230, 255, 255})) << "the earlier widget is hidden";
        }
    }
}

TEST(RenderCover, OpaqueDrawsOverwriteAndWhatTheyHideIsNotSent) {
    struct Case {
        const char* what;
        float coverAlpha;
        int copies, fills, blended;
    };
    // The world sprite is an opaque texture; the three panels are plain fills.
    const std::vector<Case> cases = {
        {"opaque cover: the world and the earlier panel are skipped, nothing blends", 1.0f, 0, 2, 0},
        {"translucent cover: all drawn, only the cover blends", 0.5f, 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoverScene s;
        s.cover->get<UiImage>()->color.a = c.coverAlpha;
        auto rs = RenderServer::createHeadless(360, 640);
        ASSERT_NE(rs, nullptr);
        rs->draw(s.scene);
        const RenderServer::FrameStats& st = rs->lastFrameStats();
        EXPECT_EQ(st.copies, c.copies);
        EXPECT_EQ(st.fills, c.fills);
        EXPECT_EQ(st.blended, c.blended);
        Image img = rs->readPixels();
        // Red world under a half-white cover shows pink; under the opaque one, the cover alone.
        Rgba8 mid = img.at(180, 320);
        if (c.coverAlpha < 1) EXPECT_TRUE(near(mid, {243, 115, 128, 255})) << int(mid.r) << "," << int(mid.g) << "," << int(mid.b);
        else EXPECT_TRUE(near(mid, {230, 230, 255, 255}));
    }
}

TEST(RenderCover, ATintedPictureLooksTheSameFromItsCachedCopy) {
    // A half-transparent grey tint on a picture, drawn twice: the second frame reuses the
    // tinted copy and must show the same pixels; a new tint shows at once.
    Scene scene;
    Node* canvas = scene.createNode("canvas");
    canvas->add<Canvas>();
    Node* pic = scene.createNode("pic", canvas);
    pic->setLocalPosition({360, 640, 0});  // logical pixels: the middle of the frame
    auto* r = pic->add<UiRect>();
    r->width = r->height = 200;
    auto* img = pic->add<UiImage>();
    img->sprite = Sprite::fromTexture(std::make_shared<Texture>(Image(50, 50, {200, 40, 40, 255})), {0.5f, 0.5f}, 100);
    img->color = {0.5f, 1, 1, 0.5f};
    auto rs = RenderServer::createHeadless(360, 640);
    ASSERT_NE(rs, nullptr);
    rs->draw(scene);
    Rgba8 first = rs->readPixels().at(180, 320);
    // 100 of red over the 0.93 grey-blue background at half alpha.
    EXPECT_TRUE(near(first, {(100 + 237) / 2, (40 + 242) / 2, (40 + 247) / 2, 255}))
        << int(first.r) << "," << int(first.g) << "," << int(first.b);
    rs->draw(scene);
    Rgba8 again = rs->readPixels().at(180, 320);
    EXPECT_EQ(again.r, first.r);
    EXPECT_EQ(again.g, first.g);
    EXPECT_EQ(again.b, first.b);
    // A fade: a new alpha every frame shows at once, and refills one copy rather than
    // sending a new texture to the device each frame.
    int textures = 0;
    for (int i = 1; i <= 16; ++i) {
        if (i == 9) textures = rs->textureCount();
        const float a = 0.05f * i;
        img->color = {0.5f, 1, 1, a};
        rs->draw(scene);
        Rgba8 got = rs->readPixels().at(180, 320);
        auto mix = [a](float src, float bg) { return static_cast<uint8_t>(std::lround(src * a + bg * (1 - a))); };
        EXPECT_TRUE(near(got, {mix(100, 237), mix(40, 242), mix(40, 247), 255}))
            << "alpha " << a << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b);
    }
    EXPECT_EQ(rs->textureCount(), textures) << "a texture a frame";
    img->color = {1, 1, 1, 1};
    rs->draw(scene);
    EXPECT_TRUE(near(rs->readPixels().at(180, 320), {200, 40, 40, 255}));
    EXPECT_EQ(rs->lastFrameStats().blended, 0) << "an opaque picture, untinted, overwrites";
}
