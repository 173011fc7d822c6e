// Levels 51 to 56 (fogged window, hot day, hidden diamond, muddy banana, rusty sword, boat and
// mountain) on the real main scene, through the real input path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using harness::eraseTo;

using harness::erasedCount;
using harness::eraseExactly;
using harness::pixelsFor;
using harness::pristine;

// ---- The share needed, reached exactly or missed by one pixel ----

struct ShareCase {
    const char* level;
    const char* sprite;  // the sprite the win rule measures
    float percent;
    bool failTick;        // a short stroke shows a cross at the level node
    bool oneStroke;       // a short stroke gives the sprite back (else what was rubbed stays)
    const char* winTick;  // node of the right-answer sign; null: the level hands over at once
    eng::Vec3 emptySpot;  // in the play area, on no collider and no erasable sprite
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level << " " << c.sprite << " " << c.percent << " %"; }
std::string shareName(const ::testing::TestParamInfo<ShareCase>& info) { return info.param.level; }

class Levels51To56Share : public harness::LevelTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Levels51To56Share, OnePixelShortIsWrongAndTheExactShareWins) {
    const ShareCase c = GetParam();
    eng::Node* level = choose(c.level);
    eng::Node* sprite = find(c.sprite);
    MaskFinger* m = mask(c.sprite);
    // A first press on the sprite, so every release guard sees a pressed node; then the
    // sprite is put back as the level started.
    tapOn(sprite);
    waitSeconds(0.5);
    m->ResetTexture();
    ASSERT_TRUE(pristine(m));

    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    const int needed = pixelsFor(m, c.percent);
    eraseTo(m, needed - 1);
    tap(c.emptySpot);
    // Level 55 checks twice per release (two draggable-object scripts): still one cross.
    EXPECT_EQ(host->failTicks(), fails + (c.failTick ? 1 : 0));
    if (c.failTick) expectNear(failSignAt(), level->position(), "the cross is at the level node");
    if (c.oneStroke)
        EXPECT_TRUE(pristine(m)) << "a short stroke gives the whole sprite back";
    else
        EXPECT_EQ(erasedCount(m), needed - 1) << "what was rubbed off stays for the next stroke";
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->winTicks(), wins);

    eraseTo(m, needed);
    tap(c.emptySpot);
    if (c.winTick) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        expectNear(winSignAt(), level->find(c.winTick)->position(), std::string("the tick is at ") + c.winTick);
        EXPECT_EQ(host->handOvers(), handOvers) << "the level waits before it completes";
        waitSeconds(3);
    } else {
        EXPECT_EQ(host->winTicks(), wins) << "no tick: the shell takes over at once";
    }
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->failTicks(), fails + (c.failTick ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Levels51To56, Levels51To56Share,
    ::testing::Values(ShareCase{"Level51", "Glass", 75, true, true, "Level51", {3.0f, 2.3f, 0}},
                      ShareCase{"Level52", "Sun", 85, false, true, "halo", {2.5f, 2.3f, 0}},
                      ShareCase{"Level53", "main", 80, false, false, "diamond", {0.0f, 2.4f, 0}},
                      ShareCase{"Level54", "dirty", 90, true, true, "Level54", {-2.5f, -3.5f, 0}},
                      ShareCase{"Level55", "skin", 85, true, true, "Level55", {-2.8f, -3.8f, 0}},
                      ShareCase{"Level56", "mountain", 85, false, false, nullptr, {-3.0f, -3.5f, 0}}),
    shareName);

// ---- Levels 51 and 55: a release while the cleared level waits to complete ----

struct ClearCase {
    const char* level;
    const char* sprite;
    float percent;
    eng::Vec3 emptySpot;
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.level << " " << c.sprite; }
std::string clearName(const ::testing::TestParamInfo<ClearCase>& info) { return info.param.level; }

class Levels51And55AfterTheClear : public harness::LevelTest, public ::testing::WithParamInterface<ClearCase> {
protected:
    // Wins the level and waits until its won state has cleared the sprite.
    void winAndWaitForTheClear(const ClearCase& c) {
        choose(c.level);
        MaskFinger* m = mask(c.sprite);
        tapOn(find(c.sprite));
        waitSeconds(0.5);
        eraseTo(m, pixelsFor(m, c.percent));
        tap(c.emptySpot);
        ASSERT_TRUE(m->HavePixelColor()) << "the clear waits half a second";
        waitSeconds(0.6);
        ASSERT_FALSE(m->HavePixelColor()) << "the won state clears the sprite";
        ASSERT_EQ(erasedCount(m), 0) << "cleared pixels are not erased pixels";
    }
};

// The player's path: the level has won, so the release is not checked again; no cross, no
// second tick, the sprite stays clear and the level completes once.
TEST_P(Levels51And55AfterTheClear, AStrokeDuringTheWaitIsNotASecondWin) {
    const ClearCase c = GetParam();
    winAndWaitForTheClear(c);
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    eng::Node* sprite = find(c.sprite);
    MaskFinger* m = mask(c.sprite);
    const eng::Vec3 centre = sprite->get<eng::SpriteRenderer>()->worldBounds().center();
    drag(centre - eng::Vec3{0.3f, 0.5f, 0}, centre + eng::Vec3{0.3f, 0.5f, 0});
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_FALSE(m->HavePixelColor());
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

// The level's own release handling on the cleared sprite (what a release would run if it
// reached the check): nothing counts as erased, so it is a wrong attempt. The cross shows at
// the level node and the sprite comes back while the level waits; it still completes once.
TEST_P(Levels51And55AfterTheClear, TheCheckOnTheClearedSpriteIsAWrongAttempt) {
    const ClearCase c = GetParam();
    winAndWaitForTheClear(c);
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    eng::Node* sprite = find(c.sprite);
    MaskFinger* m = mask(c.sprite);
    auto* script = sprite->get<CheckClick>();
    ASSERT_NE(script, nullptr);
    script->HandleEndClick(sprite);
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), level->position(), "the cross is at the level node");
    EXPECT_TRUE(pristine(m)) << "the sprite is restored";
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_EQ(host->handOvers(), handOvers) << "still waiting to complete";
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels51And55, Levels51And55AfterTheClear,
                         ::testing::Values(ClearCase{"Level51", "Glass", 75, {3.0f, 2.3f, 0}},
                                           ClearCase{"Level55", "skin", 85, {-2.8f, -3.8f, 0}}),
                         clearName);

// ---- Level 53: only the decoy rocks come back ----

using Level53Rocks = harness::LevelTest;

TEST_F(Level53Rocks, AStrokeOverADecoyRestoresOnlyTheDecoysAndTheRightRockAddsUp) {
    eng::Node* level = choose("Level53");
    MaskFinger* right = mask("main");
    MaskFinger* decoy = mask("rock1");
    MaskFinger* other = mask("rock3");
    const int fails = host->failTicks(), wins = host->winTicks();

    // One stroke that takes half of the right rock and some of two decoys.
    const eng::Vec2 at = screenAt(find("rock1")->get<eng::SpriteRenderer>()->worldBounds().center());
    rt.scene.input.pointerDown(at);
    rt.step();
    eraseTo(right, pixelsFor(right, 50));
    eraseExactly(decoy, 500);
    eraseExactly(other, 300);
    rt.scene.input.pointerUp(at);
    rt.step();
    EXPECT_TRUE(pristine(decoy));
    EXPECT_TRUE(pristine(other));
    EXPECT_EQ(erasedCount(right), pixelsFor(right, 50)) << "the right rock is not restored";
    EXPECT_EQ(host->failTicks(), fails) << "no cross in this level";
    waitSeconds(2);
    EXPECT_EQ(host->winTicks(), wins);

    eraseTo(right, pixelsFor(right, 80));
    tap({0.0f, 2.4f, 0});
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), level->find("diamond")->position(), "the tick is at the diamond");
    waitSeconds(0.6);
    EXPECT_FALSE(right->HavePixelColor()) << "the rock is gone, the diamond shows";

    // Coming back, every rock is whole again.
    waitSeconds(2);
    leaveCompletedLevel();
    choose("Level53");
    EXPECT_TRUE(pristine(right));
    EXPECT_TRUE(pristine(decoy));
}

// ---- Level 56: strokes add up, and the shell takes over at once ----

using Level56Mountain = harness::LevelTest;

TEST_F(Level56Mountain, PiecemealErasingWinsAndTheBoatIsHomeOnTheNextVisit) {
    choose("Level56");
    eng::Node* boat = find("Boat");
    MaskFinger* m = mask("mountain");
    const eng::Vec3 home = boat->position();
    const int wins = host->winTicks(), fails = host->failTicks(), handOvers = host->handOvers();

    rubTo(find("mountain"), 0.5);
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_GE(erasedCount(m), pixelsFor(m, 50)) << "the first stroke's work stays";

    // 35 % more in a second stroke: the release itself hands over, without a tick.
    const eng::Vec2 at = screenAt(eng::Vec3{-3.0f, -3.5f, 0});
    rt.scene.input.pointerDown(at);
    rt.step();
    eraseTo(m, pixelsFor(m, 85));
    rt.scene.input.pointerUp(at);
    rt.step();
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_NE(live("goNextLvlBtn"), nullptr) << "the level-complete dialog is up";
    // The hand-over hid the level, whose reset ended the sail and brought the boat home.
    EXPECT_FALSE(rt.scene.tweens.isTweening(boat));
    EXPECT_EQ(boat->position(), home);
    EXPECT_TRUE(pristine(m));

    waitSeconds(3);
    EXPECT_EQ(boat->position(), home);
    leaveCompletedLevel();
    // Last in the play order, the way on is the end-of-game dialog and its main-menu button.
    if (live("closeEndGameBtn")) play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
    choose("Level56");
    EXPECT_EQ(boat->position(), home);
    EXPECT_TRUE(pristine(m));
}

// ---- Level 54 asks only once some press has landed on a node; level 51 asks at any release ----

struct GuardCase {
    const char* level;
    const char* sprite;
    bool winsWithoutAPressedNode;
    eng::Vec3 emptySpot;
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.level; }
std::string guardName(const ::testing::TestParamInfo<GuardCase>& info) { return info.param.level; }

class Levels51And54Guard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(Levels51And54Guard, AReleaseBeforeAnyPressHitANode) {
    const GuardCase c = GetParam();
    harness::LevelGame g;  // a fresh game: no press has hit anything yet
    g.choose(c.level);
    MaskFinger* m = g.mask(c.sprite);
    eraseExactly(m, m->countPixelHaveColor);
    g.tap(c.emptySpot);
    g.waitSeconds(3);
    EXPECT_EQ(g.host->handOvers(), c.winsWithoutAPressedNode ? 1 : 0);
    if (!c.winsWithoutAPressedNode) {
        EXPECT_EQ(g.host->failTicks(), 0) << "no check ran";
        EXPECT_EQ(erasedCount(m), m->countPixelHaveColor) << "nothing was restored";
        // The first press on the mud makes the next release count.
        g.tapOn(g.find(c.sprite));
        g.waitSeconds(3);
        EXPECT_EQ(g.host->handOvers(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels51And54, Levels51And54Guard,
                         ::testing::Values(GuardCase{"Level51", "Glass", true, {3.0f, 2.3f, 0}},
                                           GuardCase{"Level54", "dirty", false, {-2.5f, -3.5f, 0}}),
                         guardName);

}  // namespace
