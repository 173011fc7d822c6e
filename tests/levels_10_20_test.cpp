// Levels 10 to 20 on the real main scene, driven through the real input path: which strokes
// add up and which start again, what a failure gives back, and what the levels hide or move
// on their own.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/anim.h"
#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/level_catalogue.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using harness::erasedCount;
using harness::eraseExactly;
using harness::pixelsFor;
using harness::pristine;
using Game = harness::LevelGame;

// One stroke on `sprite`: pressed on it (the finger rubs there too), topped up while the
// finger is down until exactly `erased` of its pixels are gone, released there.
// `exact` false: the press may rub more than `erased` on a small sprite; returns what the
// stroke left erased at its release.
int strokeTo(Game& g, eng::Node* sprite, int erased, bool exact = true) {
    MaskFinger* m = sprite->get<MaskFinger>();
    const eng::Vec2 at = g.screenAt(sprite->get<eng::SpriteRenderer>()->worldBounds().center());
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    if (exact) {
        EXPECT_LE(erasedCount(m), erased) << "the press alone rubbed more than the stroke should";
    }
    if (erasedCount(m) < erased) eraseExactly(m, erased - erasedCount(m));
    const int atRelease = erasedCount(m);
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
    return atRelease;
}

// The level the play order puts at index 19 opens the rate-us dialog first.
void closeRateUs(Game& g) {
    if (g.live("noThanksBtn")) g.play(nlohmann::json::parse(R"([{"press": "noThanksBtn"}])"));
}

// ---- Level 13 keeps what each stroke rubbed; every other level starts again ----

TEST(Level13, StrokesAddUpToEightyFivePercentWithoutSignOrRestore) {
    Game g;
    g.choose("Level13");
    eng::Node* treetop = g.find("tanCay");
    MaskFinger* m = treetop->get<MaskFinger>();
    const int need = pixelsFor(m, 85);

    strokeTo(g, treetop, m->countPixelHaveColor / 2);
    g.waitSeconds(0.5);
    strokeTo(g, treetop, need - 1);
    g.waitSeconds(0.5);
    EXPECT_EQ(erasedCount(m), need - 1) << "nothing comes back between strokes";
    EXPECT_EQ(g.host->failTicks(), 0);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_TRUE(treetop->activeSelf());

    strokeTo(g, treetop, need);
    EXPECT_EQ(g.host->winTicks(), 1) << "the third stroke brings the sum to 85 %";
    expectNear(Game::winSignAt(), g.find("posTick")->position());
    g.waitSeconds(0.55);
    EXPECT_FALSE(treetop->activeSelf());
    g.waitSeconds(1.5);
    EXPECT_EQ(g.host->handOvers(), 1);
}

// A release whose press was not on the treetop checks nothing, however much is rubbed.
TEST(Level13, AReleaseThatDidNotPressTheTreetopDoesNotWin) {
    Game g;
    g.choose("Level13");
    eng::Node* treetop = g.find("tanCay");
    eng::Node* girl = g.find("Girl");
    eraseExactly(treetop->get<MaskFinger>(), treetop->get<MaskFinger>()->countPixelHaveColor);
    g.tap(girl->position());  // no collider: the press hits nothing
    g.waitSeconds(2.0);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_EQ(g.host->handOvers(), 0);
}

struct OneStrokeCase {
    const char* level;
    const char* sprite;  // the sprite its rule tests
    int percent;         // share that rule needs
    bool failTick;       // a failure shows the wrong-answer sign
};
void PrintTo(const OneStrokeCase& c, std::ostream* os) { *os << c.level << " " << c.sprite; }
std::string oneStrokeName(const ::testing::TestParamInfo<OneStrokeCase>& info) { return info.param.level; }

class OneStrokeLevels : public ::testing::TestWithParam<OneStrokeCase> {};

// Two half strokes that would add up in level 13: here the first release fails and gives the
// whole sprite back, so the second starts from nothing and fails too; one stroke at the
// threshold then wins.
TEST_P(OneStrokeLevels, FirstShortReleaseFailsAndRestoresSoHalvesNeverAddUp) {
    const auto c = GetParam();
    Game g;
    g.choose(c.level);
    closeRateUs(g);
    eng::Node* sprite = g.find(c.sprite);
    MaskFinger* m = sprite->get<MaskFinger>();
    const int need = pixelsFor(m, c.percent);

    // Each stroke short of the share, the two together past it.
    const int first = strokeTo(g, sprite, need / 2 + 1, false);
    EXPECT_TRUE(pristine(m)) << "the first release gives the whole sprite back";
    g.waitSeconds(0.5);  // the wrong-answer sign is gone before the next stroke
    const int second = strokeTo(g, sprite, need / 2 + 1, false);
    ASSERT_LT(first, need);
    ASSERT_LT(second, need);
    ASSERT_GE(first + second, need);
    EXPECT_TRUE(pristine(m));
    EXPECT_EQ(g.host->failTicks(), c.failTick ? 2 : 0);
    g.waitSeconds(3.0);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_EQ(g.host->handOvers(), 0);

    strokeTo(g, sprite, pixelsFor(m, c.percent));
    EXPECT_EQ(g.host->winTicks(), 1);
    g.waitSeconds(3.0);
    EXPECT_EQ(g.host->handOvers(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, OneStrokeLevels,
    ::testing::Values(OneStrokeCase{"Level10", "Mask", 80, true}, OneStrokeCase{"Level11", "onion", 90, true},
                      OneStrokeCase{"Level12", "leftHand", 80, true}, OneStrokeCase{"Level14", "Wall", 80, true},
                      OneStrokeCase{"Level15", "Chain", 70, true}, OneStrokeCase{"Level16", "turtleBody", 80, true},
                      OneStrokeCase{"Level17", "MakeUp", 90, false},
                      OneStrokeCase{"Level18", "GreenGlass", 85, true}, OneStrokeCase{"Level19", "Birds", 90, true},
                      OneStrokeCase{"Level20", "Road2", 85, true}),
    oneStrokeName);

// ---- Level 14: only element 1 of allObjects counts; a failure restores them all ----

TEST(Level14, OnlyTheSecondObjectCountsAndAFailureRestoresEveryOne) {
    Game g;
    g.choose("Level14");
    eng::Node* sun = g.find("Sun");    // element 0
    eng::Node* wall = g.find("Wall");  // element 1
    eng::Node* cloud = g.find("Cloud");
    MaskFinger* wallMask = wall->get<MaskFinger>();

    // The sun and the cloud gone completely, the wall one pixel short, all in one stroke.
    eraseExactly(cloud->get<MaskFinger>(), cloud->get<MaskFinger>()->countPixelHaveColor);
    eraseExactly(wallMask, pixelsFor(wallMask, 80) - 1);
    strokeTo(g, sun, sun->get<MaskFinger>()->countPixelHaveColor);
    EXPECT_EQ(g.host->failTicks(), 1);
    expectNear(Game::failSignAt(), g.find("posTick")->position());
    for (eng::Node* n : {sun, wall, cloud}) EXPECT_TRUE(pristine(n->get<MaskFinger>())) << n->name;
    g.waitSeconds(3.0);
    EXPECT_EQ(g.host->handOvers(), 0);
    EXPECT_FALSE(g.find("working")->activeSelf());

    strokeTo(g, wall, pixelsFor(wallMask, 80));
    EXPECT_EQ(g.host->winTicks(), 1);
    g.waitSeconds(0.55);
    EXPECT_TRUE(g.find("working")->activeInHierarchy());
    EXPECT_FALSE(g.find("control")->activeSelf());
}

// ---- Level 17: a failure only restores ----

TEST(Level17, AFailedStrokeShowsNoSignAndGivesThePaintBack) {
    Game g;
    g.choose("Level17");
    closeRateUs(g);
    eng::Node* makeUp = g.find("MakeUp");
    MaskFinger* m = makeUp->get<MaskFinger>();
    const int fails = Mn_Tick_Sign::failTicksShown;
    strokeTo(g, makeUp, pixelsFor(m, 90) - 1);
    g.waitSeconds(0.5);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails);
    EXPECT_TRUE(pristine(m));
    EXPECT_TRUE(makeUp->activeSelf());
    EXPECT_FALSE(g.find("OriGirl")->activeSelf());
}

// ---- Levels 10 and 15: the answer is hidden by the level, not by the scene ----

struct HiddenCase { const char* level; const char* answer; const char* sprite; };
void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.level << " " << c.answer; }

class WonStateHiddenAtCreation : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(WonStateHiddenAtCreation, SceneLeavesItOnTheLevelHidesItAndShowsItOnlyOnceWon) {
    const auto c = GetParam();
    Game g;
    // Built as the shell builds it when first shown, but not yet shown: as the scene left it.
    LevelCatalogue* catalogue = Mn_Main_UI::instance->Catalogue();
    catalogue->Build(catalogue->IndexOfClass(c.level));
    eng::Node* levelNode = nullptr;
    for (eng::Node* r : g.rt.scene.roots())
        if (!levelNode) levelNode = r->find(c.level);
    ASSERT_NE(levelNode, nullptr);
    eng::Node* answer = levelNode->find(c.answer);
    ASSERT_NE(answer, nullptr);
    ASSERT_TRUE(answer->activeSelf()) << "the scene leaves the answer on, so only the level can hide it";

    g.choose(c.level);
    EXPECT_FALSE(answer->activeSelf());
    g.waitSeconds(1.0);
    EXPECT_FALSE(answer->activeInHierarchy());

    eng::Node* sprite = g.find(c.sprite);
    strokeTo(g, sprite, sprite->get<MaskFinger>()->countPixelHaveColor);
    g.waitSeconds(0.55);
    EXPECT_TRUE(answer->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Levels, WonStateHiddenAtCreation,
                         ::testing::Values(HiddenCase{"Level10", "PrettyGirl", "Mask"},
                                           HiddenCase{"Level15", "HomeView2", "Chain"}),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) { return std::string(info.param.level); });

// ---- Level 20: the car drives off, and a replay starts with it before the rocks ----

TEST(Level20, TheCarDrivesOnceWonAndIsBackBeforeTheRocksOnReplay) {
    Game g;
    g.choose("Level20");
    eng::Node* car = g.find("Car");
    eng::Node* road2 = g.find("Road2");
    auto* anim = car->get<eng::Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->states.count("CarLevel20"), 1u);
    const eng::Vec3 start = car->localPosition();

    strokeTo(g, road2, road2->get<MaskFinger>()->countPixelHaveColor);
    g.waitSeconds(0.55);
    EXPECT_EQ(anim->current(), "CarLevel20");
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_FALSE(road2->activeSelf());
    g.waitSeconds(0.5);
    EXPECT_GT(car->localPosition().x, start.x + 0.5f) << "the car is on its way";

    // Left half-way along the drive: back in the level, it waits before the rocks again.
    g.choose("Level19");
    g.choose("Level20");
    expectNear(car->localPosition(), start);
    EXPECT_TRUE(road2->activeSelf());
    EXPECT_TRUE(pristine(road2->get<MaskFinger>()));
    g.waitSeconds(1.5);
    expectNear(car->localPosition(), start);
}

}  // namespace
