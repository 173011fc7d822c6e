// Levels 75 to 80 (fishing line, balloon string, hero's web, fire, zombie slash, star points)
// on the real main scene, through the real input path: strokes drawn with the pointer, the
// zones they reach, what a short stroke wipes, and the hand-over that undoes the won state.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using eng::Vec3;

bool painted(MaskFinger* m) { return m->HavePixelColor(); }

// Paints exactly `count` more transparent pixels, from the first pixel on.
void paintExactly(MaskFinger* m, int count) {
    uint8_t* px = m->tempTexture->pixels();
    for (int i = 0, n = m->GetTotalPixel(); i < n && count > 0; ++i) {
        if (px[4 * i + 3] != 0) continue;
        px[4 * i + 0] = 255;
        px[4 * i + 1] = 100;
        px[4 * i + 2] = 0;
        px[4 * i + 3] = 255;
        --count;
    }
    m->tempTexture->upload();
}

// The fewest coloured pixels that reach `percent` of all the sprite's pixels, in the single
// precision the texture check uses.
int paintedPixelsFor(MaskFinger* m, float percent) {
    int n = 0;
    while (static_cast<float>(n) / static_cast<float>(m->GetTotalPixel()) * 100.0f < percent) ++n;
    return n;
}

class DrawingLevel : public harness::LevelTest {
protected:
    // One stroke along world points, a frame per point, released at the last one. The points
    // are joined in short steps, as a finger moves.
    void stroke(const std::vector<Vec3>& points) {
        rt.scene.input.pointerDown(screenAt(points.front()));
        rt.step();
        for (size_t i = 1; i < points.size(); ++i)
            for (int k = 1; k <= 8; ++k) {
                const Vec3 at = points[i - 1] + (points[i] - points[i - 1]) * (k / 8.0f);
                rt.scene.input.pointerMove(screenAt(at));
                rt.step();
            }
        rt.scene.input.pointerUp(screenAt(points.back()));
        rt.step();
    }

    // Leaves the won level by its dialog and comes back to it, the way a player replays it.
    void replay(const std::string& levelClass) {
        waitSeconds(0.5);
        leaveCompletedLevel();
        // Last in the play order, the way on is the end-of-game dialog and its main-menu button.
        if (live("closeEndGameBtn")) play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
        choose(levelClass);
    }
};

// ---- Level 75: a line that misses the fish is wiped; one that reaches it lands the catch ----

using Level75Line = DrawingLevel;

TEST_F(Level75Line, AShortLineIsWipedAndALineToTheFishHandsOverAtOnce) {
    choose("Level75");
    MaskFinger* rope = mask("DrawRope");
    MaskFinger* top = mask("CheckTopDraw");
    MaskFinger* bottom = mask("CheckBottomDraw");
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();

    // From the rod tip into the air above the lake: only the top zone is reached.
    rt.scene.input.pointerDown(screenAt(Vec3{1.95f, 1.95f, 0}));
    rt.step();
    for (int k = 1; k <= 8; ++k) {
        rt.scene.input.pointerMove(screenAt(Vec3{1.95f - 0.05f * k, 1.95f - 0.3f * k, 0}));
        rt.step();
    }
    ASSERT_TRUE(painted(top));
    ASSERT_TRUE(painted(rope));
    ASSERT_FALSE(painted(bottom));
    rt.scene.input.pointerUp(screenAt(Vec3{1.55f, -0.45f, 0}));
    rt.step();
    EXPECT_FALSE(painted(top)) << "the reached zone is wiped";
    EXPECT_FALSE(painted(rope)) << "and so is the line";
    EXPECT_FALSE(painted(bottom));
    EXPECT_NE(live("Fishing"), nullptr);
    waitSeconds(2.6);
    EXPECT_EQ(host->failTicks(), fails) << "no cross in this level";
    EXPECT_EQ(host->handOvers(), handOvers);

    // A line that starts at the fish and stops short of the rod fails the same way.
    stroke({{1.45f, -3.2f, 0}, {1.6f, -1.0f, 0}});
    EXPECT_FALSE(painted(bottom));
    EXPECT_FALSE(painted(rope));
    EXPECT_EQ(host->handOvers(), handOvers);

    stroke({{1.95f, 1.95f, 0}, {1.7f, -0.5f, 0}, {1.45f, -3.2f, 0}});
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "the release itself hands over";
    EXPECT_EQ(host->winTicks(), wins) << "no tick: the shell takes over at once";
    // The hand-over hid the level, whose reset undid the catch before it was ever drawn.
    EXPECT_FALSE(find("Catching")->activeSelf());
    EXPECT_TRUE(find("Fishing")->activeSelf());
    EXPECT_TRUE(find("DrawRope")->activeSelf());
    EXPECT_FALSE(painted(rope));
    EXPECT_FALSE(painted(top));
    EXPECT_FALSE(painted(bottom));
}

// ---- Level 76: the string may end at either hand ----

struct HandCase {
    const char* hand;  // zone the stroke ends in
    Vec3 end;
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.hand; }

class Level76String : public DrawingLevel, public ::testing::WithParamInterface<HandCase> {};

TEST_P(Level76String, AStringFromTheKnotToAHandWinsAndTheBalloonIsHomeAtOnce) {
    const HandCase c = GetParam();
    choose("Level76");
    eng::Node* balloon = find("Balloon");
    const Vec3 home = balloon->position();
    const int wins = host->winTicks(), handOvers = host->handOvers();

    // A string that stops at his head reaches no hand: all four sprites are wiped.
    stroke({{0.2f, 0.3f, 0}, {0.05f, -1.35f, 0}});
    for (const char* name : {"DrawRope", "CheckTopDrawBalloon", "CheckBottomDrawLeft", "CheckBottomDrawRight"})
        EXPECT_FALSE(painted(mask(name))) << name;
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), handOvers);

    stroke({{0.2f, 0.3f, 0}, {(0.2f + c.end.x) / 2, -1.0f, 0}, c.end});
    EXPECT_EQ(host->handOvers(), handOvers + 1) << c.hand;
    EXPECT_EQ(host->winTicks(), wins);
    // The flight began and was ended by the reset the hand-over ran: the balloon waits at home.
    EXPECT_FALSE(rt.scene.tweens.isTweening(balloon));
    EXPECT_EQ(balloon->position(), home);
    EXPECT_TRUE(find("Man")->activeSelf());
    EXPECT_FALSE(find("FlyMan")->activeSelf());
    waitSeconds(1);
    EXPECT_EQ(balloon->position(), home);
}

INSTANTIATE_TEST_SUITE_P(Level76, Level76String,
                         ::testing::Values(HandCase{"CheckBottomDrawLeft", {-0.35f, -2.5f, 0}},
                                           HandCase{"CheckBottomDrawRight", {0.35f, -2.5f, 0}}),
                         [](const ::testing::TestParamInfo<HandCase>& info) {
                             return std::string(info.param.hand).substr(15);
                         });

// ---- Level 77: only strokes begun on the drawing are checked ----

using Level77Web = DrawingLevel;

TEST_F(Level77Web, AStrokeBegunOffTheDrawingIsNotChecked) {
    choose("Level77");
    MaskFinger* hand = mask("CheckHandSpiderMan");
    const int fails = host->failTicks(), handOvers = host->handOvers();
    // From the strip beside the drawing (on no collider) across the hero: nothing is pressed.
    stroke({{3.45f, 0.0f, 0}, {-1.6f, -0.4f, 0}});
    EXPECT_EQ(host->failTicks(), fails) << "the release of such a stroke is not looked at";
    EXPECT_TRUE(painted(hand)) << "so nothing is wiped";
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), handOvers);
}

TEST_F(Level77Web, AMissIsCrossedAtTheHeroAndAWebToTheWallCatchesHim) {
    choose("Level77");
    eng::Node* hero = find("control");
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();

    stroke({{-1.5f, -0.3f, 0}, {-0.5f, 2.0f, 0}});
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), hero->position(), "the cross is at the hero");
    for (const char* name : {"DrawTape", "CheckHandSpiderMan", "BuildingDraw"}) EXPECT_FALSE(painted(mask(name))) << name;

    // The wall alone is not enough either (once the first cross has gone).
    waitSeconds(0.5);
    stroke({{0.0f, 1.0f, 0}, {1.6f, 1.0f, 0}});
    EXPECT_EQ(host->failTicks(), fails + 2);

    stroke({{-1.5f, -0.3f, 0}, {0.0f, 0.6f, 0}, {1.6f, 1.3f, 0}});
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), hero->position(), "the tick is at the hero");
    EXPECT_TRUE(find("control")->activeSelf()) << "he swings only after half a second";
    waitSeconds(0.6);
    EXPECT_FALSE(find("control")->activeSelf());
    EXPECT_FALSE(find("allCheckDraw")->activeSelf());
    EXPECT_TRUE(find("finish")->activeSelf());
    EXPECT_EQ(host->handOvers(), handOvers) << "the won state shows before the level completes";
    waitSeconds(1.5);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->failTicks(), fails + 2);

    replay("Level77");
    EXPECT_TRUE(find("control")->activeSelf());
    EXPECT_TRUE(find("allCheckDraw")->activeSelf());
    EXPECT_FALSE(find("finish")->activeSelf());
    for (const char* name : {"DrawTape", "CheckHandSpiderMan", "BuildingDraw"}) EXPECT_FALSE(painted(mask(name))) << name;
}

// ---- Level 78: half of the fire pit, exactly ----

using Level78Fire = DrawingLevel;

TEST_F(Level78Fire, OnePixelShortOfHalfIsWipedAndExactlyHalfWins) {
    choose("Level78");
    MaskFinger* fire = mask("FireDraw");
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    const int needed = paintedPixelsFor(fire, 50);
    const Vec3 sky{-2.5f, 2.0f, 0};  // off the pit: the press paints nothing there

    rt.scene.input.pointerDown(screenAt(sky));
    rt.step();
    paintExactly(fire, needed - 1);
    rt.scene.input.pointerUp(screenAt(sky));
    rt.step();
    EXPECT_FALSE(painted(fire)) << "a small fire goes out";
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->failTicks(), fails);

    rt.scene.input.pointerDown(screenAt(sky));
    rt.step();
    paintExactly(fire, needed);
    rt.scene.input.pointerUp(screenAt(sky));
    rt.step();
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_TRUE(find("ColdGirl")->activeSelf()) << "undone by the reset the hand-over ran";
    EXPECT_FALSE(find("WarmGirl")->activeSelf());
    EXPECT_FALSE(painted(fire));
}

// ---- Level 79: samples along each frame's stretch of the swipe ----

using Level79Slash = DrawingLevel;

// A fast swipe from the bottom left to the top right in one frame: the line crosses a corner
// of the zombie's collider, but none of the ten samples lands on it.
const Vec3 kFastFrom{-3.1f, -4.0f, 0}, kFastTo{3.3f, 2.0f, 0};

TEST_F(Level79Slash, AFastSwipeThatJumpsOverHimBetweenSamplesMissesAndASlowOneHits) {
    choose("Level79");
    const Vec3 zombie = find("LiveMan")->position();
    // The collider is a 1.6 x 2.1 box on the zombie: the line passes through it, the samples don't.
    auto inBox = [&](Vec3 p) { return std::abs(p.x - zombie.x) <= 0.8f && std::abs(p.y - zombie.y) <= 1.05f; };
    bool lineCrosses = false, sampleHits = false;
    for (int k = 0; k <= 1000; ++k) lineCrosses |= inBox(kFastFrom + (kFastTo - kFastFrom) * (k / 1000.0f));
    for (int i = 0; i <= 10; ++i) sampleHits |= inBox(kFastFrom + (kFastTo - kFastFrom) * (i / 10.0f));
    ASSERT_TRUE(lineCrosses);
    ASSERT_FALSE(sampleHits);

    const int handOvers = host->handOvers();
    drag(kFastFrom, kFastTo);
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), handOvers) << "a jump over him is no slash";
    EXPECT_TRUE(find("LiveMan")->activeSelf());

    // The same line drawn at a finger's pace.
    std::vector<Vec3> slow;
    for (int k = 0; k <= 4; ++k) slow.push_back(kFastFrom + (kFastTo - kFastFrom) * (k / 4.0f));
    stroke(slow);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_TRUE(find("LiveMan")->activeSelf()) << "undone by the reset the hand-over ran";
    EXPECT_FALSE(find("DieMan")->activeSelf());
}

TEST_F(Level79Slash, APressOnHimCountsInItsFirstFrameAndTheNextVisitStartsAfresh) {
    choose("Level79");
    const int handOvers = host->handOvers();
    // Pressed on him, moved off him in one jump, released in the empty sky.
    drag(find("LiveMan")->position(), Vec3{-2.5f, 2.0f, 0});
    EXPECT_EQ(host->handOvers(), handOvers + 1);

    // The crossing is forgotten with the reset: a swipe over the sky does not win.
    replay("Level79");
    const int again = host->handOvers();
    stroke({{-2.6f, 2.0f, 0}, {2.6f, 2.0f, 0}});
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), again);
}

TEST_F(Level79Slash, TheTrailFollowsTheFingerAFrameBehindAndLeavesNoStreakFromItsLastPlace) {
    choose("Level79");
    eng::Node* trail = find("Trail");
    EXPECT_FALSE(trail->activeSelf()) << "hidden until the first press";
    auto* sparks = trail->get<eng::ParticleEmitter>();
    ASSERT_NE(sparks, nullptr);

    rt.scene.input.pointerDown(screenAt(Vec3{-2.0f, 1.0f, 0}));
    rt.step();
    EXPECT_TRUE(trail->activeSelf());
    rt.scene.input.pointerMove(screenAt(Vec3{-1.0f, 1.0f, 0}));
    rt.step();
    // A frame behind: at the last frame's point, nudged a frame's time (as a distance) on.
    const float dt = rt.scene.time.deltaTime;
    EXPECT_NEAR(trail->position().x, -2.0f + dt, 1e-3f);
    EXPECT_NEAR(trail->position().y, 1.0f, 1e-3f);
    rt.scene.input.pointerMove(screenAt(Vec3{0.0f, 1.0f, 0}));
    rt.step();
    EXPECT_NEAR(trail->position().x, -1.0f + dt, 1e-3f);
    EXPECT_FALSE(sparks->particles.empty()) << "a streak along the way it moved";
    rt.scene.input.pointerUp(screenAt(Vec3{0.0f, 1.0f, 0}));
    rt.step();
    waitSeconds(1);
    EXPECT_TRUE(sparks->particles.empty()) << "a lifted finger leaves nothing behind";

    // A new swipe far from the old one: no spark between the two places.
    rt.scene.input.pointerDown(screenAt(Vec3{2.0f, -3.5f, 0}));
    rt.step();
    rt.scene.input.pointerMove(screenAt(Vec3{2.5f, -3.5f, 0}));
    rt.step();
    rt.scene.input.pointerMove(screenAt(Vec3{3.0f, -3.5f, 0}));
    rt.step();
    EXPECT_FALSE(sparks->particles.empty());
    for (const auto& p : sparks->particles) EXPECT_GT(p.pos.x, 1.9f) << "a spark on the way from the old place";
    rt.scene.input.pointerUp(screenAt(Vec3{3.0f, -3.5f, 0}));
    rt.step();
}

// ---- Level 80: two points, in any number of strokes, with nothing wiped ----

using Level80Star = DrawingLevel;

TEST_F(Level80Star, ThePointsMayBeDrawnApartNothingIsWipedAndAReplayNeedsBoth) {
    choose("Level80");
    MaskFinger* left = mask("leftDraw");
    MaskFinger* right = mask("rightDraw");
    const int fails = host->failTicks(), handOvers = host->handOvers();

    stroke({{-0.9f, -0.3f, 0}, {-2.0f, 0.05f, 0}});
    EXPECT_TRUE(painted(left)) << "the first point stays";
    EXPECT_FALSE(painted(right));
    // A stroke over nothing paintable is no wrong attempt either.
    stroke({{-0.0f, -3.9f, 0}, {0.1f, -3.9f, 0}});
    EXPECT_TRUE(painted(left));
    waitSeconds(2.6);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_EQ(host->handOvers(), handOvers);

    stroke({{0.9f, -0.3f, 0}, {2.0f, 0.05f, 0}});
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_TRUE(find("Triangle")->activeSelf()) << "undone by the reset the hand-over ran";
    EXPECT_FALSE(find("StarDone")->activeSelf());
    EXPECT_FALSE(painted(left));
    EXPECT_FALSE(painted(right));

    // The next visit remembers neither side.
    replay("Level80");
    const int again = host->handOvers();
    stroke({{0.9f, -0.3f, 0}, {2.0f, 0.05f, 0}});
    waitSeconds(2.6);
    EXPECT_EQ(host->handOvers(), again);
    stroke({{-0.9f, -0.3f, 0}, {-2.0f, 0.05f, 0}});
    EXPECT_EQ(host->handOvers(), again + 1);
}

}  // namespace
