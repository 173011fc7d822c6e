/*
 * Draws small scenes on an offscreen render server and compares sampled pixels with colours worked
 * out from the scene's numbers. The fixture owns one scene and one server; a test adds nodes,
 * calls frame() to draw and read back, then changes the nodes and draws again to see the
 * difference. Probe points come from 100 pixels per world unit around the screen centre (360,
 * 640), with Y growing upwards. The last test leaves drawing aside: it pushes SDL events through a
 * real window and checks where the pointer and touches land after one runtime step.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <SDL.h>

#include "engine/draw/render.h"
#include "engine/core/runtime.h"
#include "engine/platform/window.h"
#include "engine/core/scene.h"
#include "engine/draw/sprite.h"
#include "engine/ui/ui.h"

using namespace eng;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

std::shared_ptr<Texture> solid(int w, int h, Rgba8 c) { return std::make_shared<Texture>(Image(w, h, c)); }

// A sprite node of `w` x `h` world units at `pos` (100 texture pixels per unit).
SpriteRenderer* addSprite(Scene& s, const char* name, Vec3 pos, float w, float h, Rgba8 c, int order = 0) {
    Node* n = s.createNode(name);
    n->setLocalPosition(pos);
    auto* sr = n->add<SpriteRenderer>();
    // Texture size and pixels per unit must agree for the sprite to be w x h units: 0.5 units give
    // 50 texels at 100 per unit. The conversion to int drops any fraction of a texel.
    sr->sprite = Sprite::fromTexture(solid(int(w * 100), int(h * 100), c), {0.5f, 0.5f}, 100);
    sr->sortingOrder = order;
    return sr;
}

// Screen pixel, origin bottom-left like the engine's screen.
Rgba8 px(const Image& img, int x, int y) { return img.at(x, y); }

// Alpha is not compared, so a match says nothing about it. The tolerance absorbs rounding in
// blending: at 3, a channel of 131 still matches 128 and 132 does not.
bool near(Rgba8 a, Rgba8 b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// GoogleTest builds a new fixture for each test, so the scene starts empty and the server's upload
// count does not carry over between tests.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Called without a size, this gives the 720 x 1280 frame that the tests index directly,
        // one image pixel per logical screen pixel.
        rs = RenderServer::createHeadless();
        ASSERT_NE(rs, nullptr);
        bg = toRgba8(rs->background);
    }
    // Every call is a complete draw, not just a read, so it also performs any pending texture
    // upload.
    Image frame() {
        rs->draw(scene);
        return rs->readPixels();
    }
    Scene scene;
    std::unique_ptr<RenderServer> rs;
    Rgba8 bg;
};

}  // namespace

TEST_F(RenderTest, SquareIsWhereTheCameraPutsIt) {
    // 1 x 1 world unit at (1, 2): the camera maps it to a 100 px square centred at (460, 840).
    addSprite(scene, "red", {1, 2, 0}, 1, 1, kRed);
    Image img = frame();
    ASSERT_EQ(img.width, 720);
    ASSERT_EQ(img.height, 1280);
    // The square spans 410 to 510 across and 790 to 890 up. These points are its centre and two
    // opposite corners, 2 px inside the edges, so a small shift or a wrong size shows.
    for (auto [x, y] : {std::pair{460, 840}, {412, 792}, {508, 888}})
        EXPECT_TRUE(near(px(img, x, y), kRed)) << x << "," << y;
    // The first four points lie 5 px outside each edge. The screen centre is there to catch a
    // square drawn without its world position.
    for (auto [x, y] : {std::pair{405, 840}, {515, 840}, {460, 785}, {460, 895}, {10, 10}, {360, 640}})
        EXPECT_TRUE(near(px(img, x, y), bg)) << x << "," << y;
}

TEST_F(RenderTest, TintAlphaBlendsWithWhatIsBehind) {
    addSprite(scene, "blue", {0, 0, 0}, 2, 2, kBlue, 0);
    auto* red = addSprite(scene, "red", {0, 0, 0}, 1, 1, kRed, 1);
    // Half of red's 255 over half of blue's 255 gives about 128 in both channels. The blue sprite
    // has the lower sorting order, so it is already in the frame when red blends over it.
    red->color = {1, 1, 1, 0.5f};
    Image img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), {128, 0, 128, 255}, 4)) << int(px(img, 360, 640).r);
    // x = 280 is within the blue sprite (260 to 460) but left of the red one (310 to 410).
    EXPECT_TRUE(near(px(img, 360 - 80, 640), kBlue));
    // Colour tint multiplies.
    red->color = {0, 1, 1, 1};
    // The tint multiplies per channel: (255, 0, 0) by (0, 1, 1) is black. Alpha is back at 1, so
    // no blue shows through.
    img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), {0, 0, 0, 255}));
}

TEST_F(RenderTest, SortingOrderThenTreeOrder) {
    struct Case { int orderA, orderB; Rgba8 top; };
    // The first two cases let the higher sorting order win, even for the node created first. In
    // the tie the later node is drawn on top.
    for (Case c : {Case{1, 0, kBlue}, Case{0, 1, kRed}, Case{0, 0, kRed}}) {
        Scene s;
        addSprite(s, "a", {0, 0, 0}, 1, 1, kBlue, c.orderA);
        // Shifted 20 px, b covers 330 to 430 and a covers 310 to 410, so the probe at x = 370 lies
        // in both.
        addSprite(s, "b", {0.2f, 0, 0}, 1, 1, kRed, c.orderB);
        rs->draw(s);
        Image img = rs->readPixels();
        EXPECT_TRUE(near(px(img, 370, 640), c.top)) << c.orderA << " vs " << c.orderB;
    }
}

TEST_F(RenderTest, InactiveAndDisabledSpritesAreNotDrawn) {
    auto* a = addSprite(scene, "a", {0, 0, 0}, 1, 1, kRed);
    Node* parent = scene.createNode("parent");
    auto* b = addSprite(scene, "b", {0, 3, 0}, 1, 1, kRed);
    b->node()->setParent(parent);
    // Two ways of hiding are tested together: b stays enabled but sits under an inactive parent,
    // while a is on an active node with its own component disabled.
    parent->setActiveQuiet(false);
    a->setEnabled(false);
    Image img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), bg));
    EXPECT_TRUE(near(px(img, 360, 940), bg));
}

TEST_F(RenderTest, RotationScaleAndPivot) {
    // 2 x 0.5 units, rotated 90 degrees: stands 200 px tall and 50 px wide.
    auto* sr = addSprite(scene, "bar", {0, 0, 0}, 2, 0.5f, kRed);
    sr->node()->setLocalRotation(90);
    Image img = frame();
    EXPECT_TRUE(near(px(img, 360, 640 + 90), kRed));
    EXPECT_TRUE(near(px(img, 360 + 90, 640), bg));
    // Pivot at the bottom-left corner, scaled 2x: covers [360, 760) x [640, 740).
    sr->node()->setLocalRotation(0);
    // The pivot point stays at the node's position, so the bar grows right and up from (360, 640).
    // It runs past the right edge of the 720 px frame, which is why the far probe stops at x =
    // 715.
    sr->node()->setLocalScale({2, 2, 1});
    sr->sprite->pivot = {0, 0};
    img = frame();
    EXPECT_TRUE(near(px(img, 365, 645), kRed));
    EXPECT_TRUE(near(px(img, 715, 735), kRed));
    EXPECT_TRUE(near(px(img, 355, 645), bg));
    EXPECT_TRUE(near(px(img, 365, 635), bg));
}

TEST_F(RenderTest, TextureRowsAreBottomUpAndMirroringFlips) {
    // Bottom half red, top half blue (rows bottom-up); left column green.
    Image im(100, 100, kBlue);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) im.set(x, y, kRed);
    // The green column goes in last because it overwrites both halves. It marks left and right, as
    // red and blue mark bottom and top.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 10; ++x) im.set(x, y, kGreen);
    Node* n = scene.createNode("pic");
    auto* sr = n->add<SpriteRenderer>();
    sr->sprite = Sprite::fromTexture(std::make_shared<Texture>(im), {0.5f, 0.5f}, 100);
    Image img = frame();
    // The picture's bottom-left texel is at screen (310, 590), so this probe reads texel (70, 30),
    // in the red half.
    EXPECT_TRUE(near(px(img, 380, 620), kRed));
    EXPECT_TRUE(near(px(img, 380, 660), kBlue));
    EXPECT_TRUE(near(px(img, 315, 640), kGreen));
    sr->flipX = true;
    img = frame();
    // Mirrored, screen column 96 of the picture shows texel column 3, which is green. The rows
    // must stay as they were.
    EXPECT_TRUE(near(px(img, 406, 640), kGreen));
    EXPECT_TRUE(near(px(img, 380, 620), kRed));
    sr->flipX = false;
    // A negative X scale must mirror just as flipX does. flipX is cleared first, since the two
    // together would cancel out.
    n->setLocalScale({-1, 1, 1});
    img = frame();
    EXPECT_TRUE(near(px(img, 406, 640), kGreen));
    EXPECT_TRUE(near(px(img, 340, 620), kRed));
    EXPECT_TRUE(near(px(img, 340, 660), kBlue));
}

TEST_F(RenderTest, OnlyTheChangedRegionIsUploaded) {
    auto* sr = addSprite(scene, "pic", {0, 0, 0}, 2, 2, kBlue);
    // A reference to the sprite's own texture, so edits below change the pixels the renderer
    // uploads from, not a copy.
    Texture& tex = *sr->sprite->texture;
    Image img = frame();
    EXPECT_EQ(rs->uploadedBytes(), 200u * 200 * 4);
    // Unchanged: nothing goes up again.
    frame();
    EXPECT_EQ(rs->uploadedBytes(), 200u * 200 * 4);
    // A 20 x 10 patch near the texture's bottom-left corner.
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x) tex.image.set(x, y, kRed);
    // The upper bounds are exclusive: 10 to 30 by 5 to 15 is 200 texels, or 800 bytes at 4 bytes
    // each, on top of the first 160000.
    tex.uploadRegion(10, 5, 30, 15);
    img = frame();
    EXPECT_EQ(rs->uploadedBytes(), 200u * 200 * 4 + 20 * 10 * 4);
    // Drawing consumed the marked region; if it stayed dirty, later frames would send it again.
    EXPECT_FALSE(tex.dirty());
    // Sprite's bottom-left corner is screen (260, 540): the patch lands at (270..290, 545..555).
    EXPECT_TRUE(near(px(img, 280, 550), kRed));
    EXPECT_TRUE(near(px(img, 280, 560), kBlue));
    // If the rows were uploaded upside down, the patch would land at y = 725 to 735, so this point
    // would be red.
    EXPECT_TRUE(near(px(img, 280, 730), kBlue));  // not mirrored to the top
    // A change that was not uploaded is not shown.
    tex.image.set(100, 100, kRed);
    img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), kBlue));
}

TEST_F(RenderTest, UiDrawsOverTheWorldInCanvasOrder) {
    // An order of 1000 is far above both canvases' orders, yet the UI must still cover the sprite:
    // sorting orders of world and UI are not compared with each other.
    addSprite(scene, "world", {0, 0, 0}, 3, 3, kRed, 1000);
    Node* canvas = scene.createNode("Canvas");
    canvas->add<Canvas>()->sortingOrder = 1;
    Node* panel = scene.createNode("panel", canvas);
    panel->setLocalPosition({360, 640, 0});
    auto* rect = panel->add<UiRect>();
    rect->width = 200;
    rect->height = 100;
    panel->add<UiImage>()->color = {0, 1, 0, 1};
    // A lower canvas is drawn first, under the other one.
    Node* low = scene.createNode("Low");
    // This canvas is created second, so tree order alone would put it on top. Its lower sorting
    // order must win.
    low->add<Canvas>()->sortingOrder = 0;
    Node* lp = scene.createNode("lowPanel", low);
    lp->setLocalPosition({360, 640, 0});
    lp->add<UiRect>()->width = 400;
    lp->add<UiImage>()->color = {0, 0, 1, 1};
    Image img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), kGreen));
    EXPECT_TRUE(near(px(img, 360 + 150, 640), kBlue));
    // This point is above the green panel, which ends at 690. The blue panel keeps its default
    // height, and the check relies on that being under 140.
    EXPECT_TRUE(near(px(img, 360, 640 + 70), kRed));
    panel->get<UiImage>()->setEnabled(false);
    img = frame();
    EXPECT_TRUE(near(px(img, 360, 640), kBlue));
}

TEST_F(RenderTest, ButtonLooksAndRoundedPanels) {
    Node* canvas = scene.createNode("Canvas");
    canvas->add<Canvas>();
    Node* b = scene.createNode("btn", canvas);
    b->setLocalPosition({360, 640, 0});
    b->add<UiRect>()->width = 300;
    auto* img = b->add<UiImage>();
    img->color = {0.2f, 0.6f, 1, 1};
    img->cornerRadius = 30;
    auto* button = b->add<Button>();
    Rgba8 normal = px(frame(), 360, 640);
    EXPECT_TRUE(near(normal, toRgba8(img->color)));
    // The rounded corner leaves the background.
    EXPECT_TRUE(near(px(frame(), 212, 592), bg));
    button->pressedLook = true;
    Rgba8 pressed = px(frame(), 360, 640);
    // The pressed look scales the colour channels by 0.8: 0.2, 0.6 and 1 become 0.16, 0.48 and
    // 0.8.
    EXPECT_TRUE(near(pressed, toRgba8({0.16f, 0.48f, 0.8f, 1}), 4));
    // Cleared before the button is disabled, so the next frame shows the disabled look alone.
    button->pressedLook = false;
    button->interactable = false;
    Rgba8 off = px(frame(), 360, 640);
    // Half transparent and greyer: between the colour and the background, less blue than red.
    EXPECT_GT(off.r, normal.r);
    EXPECT_LT(off.b - off.r, normal.b - normal.r);
}

TEST_F(RenderTest, TextIsDrawnInsideItsRect) {
    Node* canvas = scene.createNode("Canvas");
    canvas->add<Canvas>();
    Node* t = scene.createNode("label", canvas);
    t->setLocalPosition({360, 300, 0});
    auto* rect = t->add<UiRect>();
    rect->width = 400;
    rect->height = 200;
    auto* text = t->add<Text>();
    text->text = "Hello there, this wraps onto two lines";
    text->color = {0, 0, 0, 1};
    text->fontSize = 40;
    Image img = frame();
    int inside = 0, outside = 0;
    for (int y = 0; y < 1280; y += 2)
        for (int x = 0; x < 720; x += 2) {
            // The wide tolerance leaves out faint antialiased edges, so only clearly dark pixels
            // count as ink. Stepping by 2 both ways samples a quarter of the pixels, and the
            // threshold of 200 counts samples.
            if (near(px(img, x, y), bg, 40)) continue;
            // The 400 x 200 rect is centred on (360, 300), hence 160 to 560 across and 200 to 400
            // up.
            bool in = x >= 160 && x <= 560 && y >= 200 && y <= 400;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // Wrapped: ink on more than one line band (the lines sit above and below the centre).
    auto inkInRow = [&](int y) {
        for (int x = 160; x <= 560; ++x) if (!near(px(img, x, y), bg, 40)) return true;
        return false;
    };
    bool upper = false, lower = false;
    for (int y = 305; y < 360; ++y) upper |= inkInRow(y);
    for (int y = 240; y < 295; ++y) lower |= inkInRow(y);
    EXPECT_TRUE(upper && lower);
}

TEST_F(RenderTest, ScreenshotWritesThePng) {
    addSprite(scene, "red", {0, 0, 0}, 1, 1, kRed);
    auto file = std::filesystem::temp_directory_path() / "trickbox_render_test.png";
    EXPECT_FALSE(rs->screenshot(file.string()));  // nothing drawn yet
    rs->draw(scene);
    ASSERT_TRUE(rs->screenshot(file.string()));
    Image back = loadPng(file.string());
    ASSERT_EQ(back.width, 720);
    ASSERT_EQ(back.height, 1280);
    EXPECT_TRUE(near(back.at(360, 640), kRed));
    EXPECT_TRUE(near(back.at(20, 1260), bg));
    std::filesystem::remove(file);
}

// The window's event path, on SDL's offscreen video driver: window pixels -> logical screen
// (letterboxed, Y up) for the mouse, normalized -> logical for fingers.
TEST(WindowInput, MouseAndFingersLandInLogicalScreenPixels) {
    // SDL reads this hint when its video subsystem starts, so it has to be set before the window
    // opens.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    Window win;
    ASSERT_TRUE(win.open("test")) << win.error();
    int w = 0, h = 0;
    Uint32 id = 0;
    // Events must carry the window's id, so the low ids are probed until SDL knows one. SDL
    // returns null for an id not in use. The size is needed to aim at fractions of the window.
    for (Uint32 i = 1; i < 8 && !id; ++i)
        if (SDL_Window* cand = SDL_GetWindowFromID(i)) { id = i; SDL_GetWindowSize(cand, &w, &h); }
    ASSERT_NE(id, 0u);

    RuntimeOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "trickbox_window_test").string();
    o.echoLog = false;
    Runtime rt(o);
    auto feed = [&](SDL_Event e) {
        // SDL copies the event into its queue. The loop then drains the whole queue, including
        // events SDL queued itself, before one step lets the input state take them in.
        SDL_PushEvent(&e);
        SDL_Event got;
        while (SDL_PollEvent(&got)) win.handle(got, rt);
        rt.step();
    };
    // Window top-left is logical (0, 1280) when the letterbox has no bars on that side; the
    // centre is the centre either way.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = w / 2;
    e.button.y = h / 2;
    feed(e);
    EXPECT_TRUE(rt.scene.input.pointerHeld());
    EXPECT_NEAR(rt.scene.input.pointerPosition().x, 360, 4);
    EXPECT_NEAR(rt.scene.input.pointerPosition().y, 640, 4);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = w / 2;
    // SDL counts Y from the top, so a quarter of the way down is three quarters of the way up:
    // 0.75 x 1280 = 960.
    e.motion.y = h / 4;
    feed(e);
    EXPECT_NEAR(rt.scene.input.pointerPosition().y, 960, 6);  // higher on screen = larger Y
    // SDL_Event is a union, so it is cleared before switching kinds; otherwise bytes of the motion
    // event would be read as button fields.
    e = {};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = w / 2;
    e.button.y = h / 4;
    feed(e);
    EXPECT_TRUE(rt.scene.input.pointerWentUp());

    // A mouse event SDL made from a touch is ignored: the finger itself is reported.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = id;
    // SDL puts this id on mouse events it synthesizes from touches. The button was released above,
    // so a held pointer here could only come from this event.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    feed(e);
    EXPECT_FALSE(rt.scene.input.pointerHeld());

    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = id;
    e.tfinger.fingerId = 77;
    // Finger positions run from 0 to 1 with Y down: 0.25 x 720 = 180, and (1 - 0.25) x 1280 = 960.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    feed(e);
    ASSERT_EQ(rt.scene.input.touchCount(), 1);
    EXPECT_NEAR(rt.scene.input.touch(0).position.x, 180, 6);
    EXPECT_NEAR(rt.scene.input.touch(0).position.y, 960, 6);
    EXPECT_TRUE(rt.scene.input.pointerHeld());  // the first finger is the primary pointer
    // Only the type changes, so the release carries the same finger id, 77, as the touch it ends.
    e.type = SDL_FINGERUP;
    feed(e);
    EXPECT_TRUE(rt.scene.input.pointerWentUp());
    std::filesystem::remove_all(o.dataDir);
}
