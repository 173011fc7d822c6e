// Pointer, touches and the camera's screen/world mapping.
#include <gtest/gtest.h>

#include "engine/draw/camera.h"
#include "engine/ui/input.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"

using namespace eng;

// Every press is seen, then its release, in order, however many arrive between two frames.
TEST(Input, APressOrReleaseEndsItsPointersFrame) {
    struct Frame { bool down, held, up; Vec2 at; };
    Input in;
    // Two whole clicks and a move, all queued before one frame.
    in.pointerDown({10, 10});
    in.pointerUp({10, 10});
    in.pointerMove({30, 30});
    in.pointerDown({30, 30});
    in.pointerUp({40, 40});
    const Frame want[] = {
        {true, true, false, {10, 10}},   // press
        {false, false, true, {10, 10}},  // release, where it happened
        {true, true, false, {30, 30}},   // the move, then the second press
        {false, false, true, {40, 40}},  // its release
        {false, false, false, {40, 40}},
    };
    for (size_t i = 0; i < std::size(want); ++i) {
        in.beginFrame();
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(in.pointerWentDown(), want[i].down);
        EXPECT_EQ(in.pointerHeld(), want[i].held);
        EXPECT_EQ(in.pointerWentUp(), want[i].up);
        EXPECT_EQ(in.pointerPosition(), want[i].at);
    }
    EXPECT_FALSE(in.hasQueuedEvents());
    EXPECT_EQ(in.pressNumber(), 2u);
}

// A flick faster than a frame still presses where the finger landed.
TEST(Input, MovesAfterAPressWaitForTheNextFrame) {
    Input in;
    in.pointerDown({1, 1});
    in.pointerMove({50, 50});
    in.pointerUp({90, 90});
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentDown());
    EXPECT_EQ(in.pointerPosition(), (Vec2{1, 1}));
    in.beginFrame();
    EXPECT_TRUE(in.pointerHeld()) << "the move is a held frame of its own";
    EXPECT_EQ(in.pointerPosition(), (Vec2{50, 50}));
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentUp());
    EXPECT_EQ(in.pointerPosition(), (Vec2{90, 90}));
}

// Two fingers landing together stay together; one finger's quick tap is split.
TEST(Input, QuickTouchTapsAreSplitPerTouch) {
    Input two;
    two.touchDown(1, {5, 5});
    two.touchDown(2, {9, 9});
    two.beginFrame();
    EXPECT_EQ(two.touchCount(), 2);

    Input in;
    in.touchDown(3, {5, 5});
    in.touchUp(3, {5, 5});
    in.touchDown(3, {6, 6});
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentDown());
    EXPECT_EQ(in.touchCount(), 1);
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentUp());
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentDown());
    EXPECT_EQ(in.pointerPosition(), (Vec2{6, 6}));
}

// A press a widget claimed is hidden from the scene until its release has gone by.
TEST(Input, ClaimedPressAndItsReleaseAreHiddenFromTheScene) {
    Input in;
    in.pointerDown({1, 1});
    in.beginFrame();
    in.claimPointer();
    EXPECT_FALSE(in.pointerWentDown());
    EXPECT_TRUE(in.rawWentDown());
    in.beginFrame();
    EXPECT_FALSE(in.pointerHeld());
    EXPECT_TRUE(in.rawHeld());
    in.pointerUp({1, 1});
    in.beginFrame();
    EXPECT_FALSE(in.pointerWentUp());
    EXPECT_TRUE(in.rawWentUp());
    in.pointerDown({2, 2});
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentDown()) << "the next press is the scene's again";
}

TEST(Input, HeldSpansFramesAndMoves) {
    Input in;
    in.pointerDown({1, 1});
    in.beginFrame();
    EXPECT_TRUE(in.pointerHeld());
    in.pointerMove({5, 6});
    in.beginFrame();
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerWentDown());
    EXPECT_EQ(in.pointerPosition(), (Vec2{5, 6}));
    in.pointerUp({5, 6});
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentUp());
}

TEST(Input, TouchesReportDeltaAndFirstTouchDrivesPointer) {
    Input in;
    in.touchDown(7, {100, 100});
    in.touchDown(8, {200, 100});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_TRUE(in.pointerWentDown());
    in.touchMove(7, {90, 100});
    in.touchMove(8, {215, 100});
    in.beginFrame();
    EXPECT_EQ(in.touch(0).deltaPosition, (Vec2{-10, 0}));
    EXPECT_EQ(in.touch(1).deltaPosition, (Vec2{15, 0}));
    EXPECT_EQ(in.pointerPosition(), (Vec2{90, 100}));
    in.touchUp(7, {90, 100});
    in.beginFrame();
    EXPECT_TRUE(in.pointerWentUp());
    in.beginFrame();
    EXPECT_EQ(in.touchCount(), 1);
}

TEST(Camera, ScreenWorldRoundTripAtDepths) {
    Camera cam;
    EXPECT_NEAR(cam.aspect(), 9.0f / 16.0f, 1e-6);
    struct Case { Vec2 screen; Vec3 world; };
    // 1280 px tall over 12.8 world units: 100 px per unit, world origin at the screen centre.
    for (Case c : {Case{{360, 640}, {0, 0, 0}}, Case{{460, 640}, {1, 0, 0}}, Case{{0, 0}, {-3.6f, -6.4f, 0}},
                   Case{{720, 1280}, {3.6f, 6.4f, 0}}}) {
        Vec3 w = cam.screenToWorld(c.screen, 10);
        EXPECT_NEAR(w.x, c.world.x, 1e-4);
        EXPECT_NEAR(w.y, c.world.y, 1e-4);
        EXPECT_NEAR(w.z, 0, 1e-6);
        Vec3 s = cam.worldToScreen(w);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    }
    EXPECT_NEAR(cam.screenToWorld({360, 640}, 0).z, -10, 1e-6);
}

// A button that repeats while held clicks on the press and on every frame the press stays
// on it (not when slid off, not on the release); a plain button clicks once, on the release.
TEST(Input, HeldRepeatButtonKeepsClickingAndAPlainOneClicksOnRelease) {
    Scene s;
    Node* canvas = s.createNode("canvas");
    canvas->add<Canvas>();
    auto make = [&](const char* name, float x, bool repeat, int& count) {
        Node* n = s.createNode(name, canvas);
        n->setLocalPosition({x, 100, 0});
        n->add<UiRect>();
        auto* b = n->add<Button>();
        b->repeatWhileHeld = repeat;
        b->addListener([&count] { ++count; });
        return n;
    };
    int walks = 0, jumps = 0;
    make("walk", 100, true, walks);
    make("jump", 400, false, jumps);
    s.awaken(canvas);
    auto frames = [&](int n) { for (int i = 0; i < n; ++i) s.step(1.0 / 90); };

    s.input.pointerDown({100, 100});
    frames(1);
    EXPECT_EQ(walks, 1) << "the press itself acts";
    frames(9);
    EXPECT_EQ(walks, 10);
    s.input.pointerMove({250, 100});  // off the button
    frames(5);
    EXPECT_EQ(walks, 10);
    s.input.pointerMove({110, 100});
    frames(2);
    EXPECT_EQ(walks, 12);
    s.input.pointerUp({110, 100});
    frames(3);
    EXPECT_EQ(walks, 12) << "the release adds nothing";

    // A tap: one step.
    s.input.pointerDown({100, 100});
    frames(1);
    s.input.pointerUp({100, 100});
    frames(1);
    EXPECT_EQ(walks, 13);

    s.input.pointerDown({400, 100});
    frames(20);
    EXPECT_EQ(jumps, 0);
    s.input.pointerUp({400, 100});
    frames(1);
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(walks, 13);
}
