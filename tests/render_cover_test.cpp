// What an opaque full-screen panel hides is not drawn; anything less than that still is.
#include <gtest/gtest.h>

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
