// The erase hard levels 3, 7, 11, 12, 13 and 16 on the real main scene, through the real input
// path: the exact share each needs, where its signs go, which releases it checks, the leaves and
// the rope of level 11, and what a visit left behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::erasedCount;
using harness::eraseExactly;
using harness::expectNear;
using harness::pixelsFor;
using harness::pristine;
using Game = harness::LevelGame;

// One stroke on `sprite`: pressed in the middle of `pressOn` (by default the sprite itself),
// topped up while the finger is down until exactly `erased` of the sprite's pixels are gone,
// released there.
void strokeTo(Game& g, eng::Node* sprite, int erased, eng::Node* pressOn = nullptr) {
    MaskFinger* m = sprite->get<MaskFinger>();
    if (!pressOn) pressOn = sprite;
    const eng::Vec2 at = g.screenAt(pressOn->get<eng::SpriteRenderer>()->worldBounds().center());
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    EXPECT_LE(erasedCount(m), erased) << "the press alone rubbed more than the stroke should";
    eraseExactly(m, erased - erasedCount(m));
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
}

// A spot inside every one of these scenes where no collider and no erasable sprite lies.
const eng::Vec3 kEmptySpot{2.8f, -4.1f, 0};

// ---- One stroke to the share: the levels with a single rule ----

struct ShareCase {
    const char* level;
    const char* sprite;      // the sprite its rule tests
    int percent;             // the share it needs
    const char* signAt;      // node the signs go to; empty: the level node
    bool emptyTapChecks;     // a release of a press that hit nothing still reaches the check
    float secondsToHandOver; // timeToGoNextLevel
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level; }

class HardShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(HardShare, OnePixelShortFailsAtItsNodeAndRestoresTheExactShareWinsThere) {
    const auto c = GetParam();
    Game g;
    g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    eng::Node* signNode = *c.signAt ? g.find(c.signAt) : g.level;
    MaskFinger* m = sprite->get<MaskFinger>();
    const int need = pixelsFor(m, static_cast<float>(c.percent));

    strokeTo(g, sprite, need - 1);
    EXPECT_EQ(g.host->failTicks(), 1);
    expectNear(Game::failSignAt(), signNode->position(), "fail sign");
    EXPECT_TRUE(pristine(m)) << "a failed stroke gives the whole sprite back";
    g.waitSeconds(c.secondsToHandOver + 1.0);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_EQ(g.host->handOvers(), 0);
    EXPECT_TRUE(sprite->activeInHierarchy());

    strokeTo(g, sprite, need);
    EXPECT_EQ(g.host->winTicks(), 1);
    expectNear(Game::winSignAt(), signNode->position(), "win sign");
    EXPECT_EQ(g.host->failTicks(), 1);
    g.waitSeconds(c.secondsToHandOver - 0.1);
    EXPECT_EQ(g.host->handOvers(), 0) << "the level waits its win delay";
    g.waitSeconds(0.2);
    EXPECT_EQ(g.host->handOvers(), 1);
}

// Levels 3, 12 and 16 check at every release; 7 and 13 only once some press has hit a node.
TEST_P(HardShare, ATapOnEmptySpaceIsCheckedOnlyWhereTheGuardAsksForNoPressedNode) {
    const auto c = GetParam();
    Game g;
    g.choose(c.level);
    g.tap(kEmptySpot);
    g.waitSeconds(0.1);
    EXPECT_EQ(g.host->failTicks(), c.emptyTapChecks ? 1 : 0);
    EXPECT_EQ(g.host->winTicks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hard, HardShare,
    ::testing::Values(ShareCase{"HardLevel3", "Top", 75, "", true, 1.6f},
                      ShareCase{"HardLevel7", "blindfold", 50, "", false, 1.6f},
                      ShareCase{"HardLevel12", "WaterCanDelete", 50, "", true, 1.8f},
                      ShareCase{"HardLevel13", "gachChan", 75, "six", false, 1.6f},
                      ShareCase{"HardLevel16", "topbus", 90, "Bus", true, 2.8f}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.level); });

// ---- The won state, and what the next visit finds ----

struct VisitCase {
    const char* level;
    const char* sprite;                 // rubbed completely to win
    std::vector<const char*> wonShown;  // shown 0.5 s after the win ...
    std::vector<const char*> wonHidden; // ... and hidden
};
void PrintTo(const VisitCase& c, std::ostream* os) { *os << c.level; }

class HardVisit : public ::testing::TestWithParam<VisitCase> {};

// Left while its won state shows, before the hand-over: back in the level, it starts afresh.
TEST_P(HardVisit, TheWonStateShowsAfterHalfASecondAndLeavingUndoesIt) {
    const auto c = GetParam();
    Game g;
    g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    std::vector<eng::Node*> shown, hidden;
    for (const char* n : c.wonShown) shown.push_back(g.find(n));
    for (const char* n : c.wonHidden) hidden.push_back(g.find(n));
    for (eng::Node* n : shown) ASSERT_FALSE(n->activeInHierarchy()) << n->name;
    for (eng::Node* n : hidden) ASSERT_TRUE(n->activeInHierarchy()) << n->name;

    strokeTo(g, sprite, sprite->get<MaskFinger>()->countPixelHaveColor);
    EXPECT_EQ(g.host->winTicks(), 1);
    g.waitSeconds(0.4);
    for (eng::Node* n : shown) EXPECT_FALSE(n->activeInHierarchy()) << n->name << " before half a second";
    g.waitSeconds(0.7);  // level 12 shows its ice cream half a second after the sun
    for (eng::Node* n : shown) EXPECT_TRUE(n->activeInHierarchy()) << n->name;
    for (eng::Node* n : hidden) EXPECT_FALSE(n->activeInHierarchy()) << n->name;

    g.choose("Level1");
    g.choose(c.level);
    for (eng::Node* n : shown) EXPECT_FALSE(n->activeInHierarchy()) << n->name << " on the next visit";
    for (eng::Node* n : hidden) EXPECT_TRUE(n->activeInHierarchy()) << n->name << " on the next visit";
    EXPECT_TRUE(sprite->activeInHierarchy());
    EXPECT_TRUE(pristine(sprite->get<MaskFinger>()));
    g.waitSeconds(3.0);
    EXPECT_EQ(g.host->handOvers(), 0) << "the first visit's hand-over went with it";
}

INSTANTIATE_TEST_SUITE_P(
    Hard, HardVisit,
    ::testing::Values(VisitCase{"HardLevel3", "Top", {}, {"Top"}},
                      VisitCase{"HardLevel7", "blindfold", {"Finish_Ninja"}, {"StartNinja"}},
                      VisitCase{"HardLevel12", "WaterCanDelete", {"FinishRain", "IceCream"}, {"TrueRain"}},
                      VisitCase{"HardLevel16", "topbus", {}, {"topbus"}}),
    [](const ::testing::TestParamInfo<VisitCase>& info) { return std::string(info.param.level); });

// ---- Level 13: the card turns over, and is a 6 again next time ----

TEST(HardLevel13, TheSixTurnsHalfASecondAfterTheWinAndIsUprightOnTheNextVisit) {
    Game g;
    g.choose("HardLevel13");
    eng::Node* six = g.find("six");
    eng::Node* line = g.find("gachChan");
    auto* anim = six->get<eng::Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->states.count("SixRotate"), 1u);

    strokeTo(g, line, line->get<MaskFinger>()->countPixelHaveColor);
    g.waitSeconds(0.4);
    EXPECT_FALSE(anim->isPlaying());
    g.waitSeconds(0.2);
    EXPECT_EQ(anim->current(), "SixRotate");
    g.waitSeconds(0.9);
    EXPECT_NEAR(six->localRotation(), 180.0f, 0.5f);

    g.choose("Level1");
    g.choose("HardLevel13");
    EXPECT_NEAR(six->localRotation(), 0.0f, 1e-4f);
    EXPECT_TRUE(pristine(line->get<MaskFinger>()));
}

// ---- Level 16: the bus drives to the far side, and waits before the bridge next time ----

TEST(HardLevel16, TheBusDrivesToPosEndAndIsBackBeforeTheBridgeWhenLeftOnTheWay) {
    Game g;
    g.choose("HardLevel16");
    eng::Node* bus = g.find("Bus");
    eng::Node* top = g.find("topbus");
    const eng::Vec3 start = bus->localPosition();

    strokeTo(g, top, top->get<MaskFinger>()->countPixelHaveColor);
    g.waitSeconds(1.5);
    EXPECT_FALSE(top->activeSelf());
    EXPECT_GT(bus->position().x, start.x + 0.5f) << "on its way";
    g.choose("Level1");
    g.choose("HardLevel16");
    expectNear(bus->localPosition(), start);
    g.waitSeconds(2.5);
    expectNear(bus->localPosition(), start, "the cut-short drive does not carry on");

    strokeTo(g, top, top->get<MaskFinger>()->countPixelHaveColor);
    g.waitSeconds(2.6);
    expectNear(bus->position(), g.find("posEnd")->position(), "at the far side");
}

// ---- Level 11: the leaves, then the rope ----

class HardLevel11Test : public harness::LevelTest {
protected:
    void SetUp() override {
        choose("HardLevel11");
        leaves = find("tanCay");
        rope = find("rope");
        stone = find("Stone");
        rocket = find("tenLua");
        cables = find("dayMatDat");
        fire = find("fire");
        stoneAt = stone->localPosition();
        rocketAt = rocket->localPosition();
    }
    // The rope is built when first shown: its mask exists from then on.
    MaskFinger* ropeMask() { return rope->get<MaskFinger>(); }
    // The brush is wider than the rope: a stroke on it is pressed on the cut leaves beside it,
    // so that only the top-up rubs the rope. The release is then on the leaves, which check too.
    void rubRope(int erased) { strokeTo(*this, rope, erased, leaves); }

    eng::Node *leaves = nullptr, *rope = nullptr, *stone = nullptr, *rocket = nullptr, *cables = nullptr,
              *fire = nullptr;
    eng::Vec3 stoneAt, rocketAt;
};

TEST_F(HardLevel11Test, ThirtyPercentOfTheLeavesClearsThemAndShowsTheRopeWithoutAnySign) {
    MaskFinger* leafMask = leaves->get<MaskFinger>();
    const int need = pixelsFor(leafMask, 30);

    strokeTo(*this, leaves, need - 1);
    EXPECT_TRUE(pristine(leafMask)) << "short of the share the leaves grow back";
    EXPECT_FALSE(rope->activeSelf());

    strokeTo(*this, leaves, need);
    EXPECT_TRUE(rope->activeSelf());
    EXPECT_EQ(leafMask->CountPixelColor(), 0) << "cleared completely";
    EXPECT_EQ(erasedCount(leafMask), 0);
    waitSeconds(3.0);
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);
    expectNear(stone->localPosition(), stoneAt, "the rope still holds the stone");

    // A later release that finds the rope short leaves the cut leaves cut.
    rubRope(1);
    EXPECT_EQ(leafMask->CountPixelColor(), 0);
    EXPECT_TRUE(rope->activeSelf());
}

// The rope is never restored: strokes add up until one release finds 70 % gone.
TEST_F(HardLevel11Test, RopeStrokesAddUpAndTheStoneFallsOnTheButtonBeforeTheWin) {
    strokeTo(*this, leaves, leaves->get<MaskFinger>()->countPixelHaveColor);
    ASSERT_TRUE(rope->activeSelf());
    MaskFinger* m = ropeMask();
    ASSERT_NE(m, nullptr);
    const int need = pixelsFor(m, 70);

    rubRope(need / 2);
    rubRope(need - 1);
    EXPECT_EQ(erasedCount(m), need - 1);
    waitSeconds(1.5);
    expectNear(stone->localPosition(), stoneAt);
    EXPECT_EQ(host->failTicks(), 0);

    rubRope(need);
    EXPECT_EQ(host->winTicks(), 0) << "the win waits for the stone";
    waitSeconds(1.05);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), find("nutBamTenLua")->position(), "win sign");
    EXPECT_NEAR(stone->position().y, -2.25f, 1e-3f);
    EXPECT_FALSE(cables->activeSelf());
    EXPECT_TRUE(fire->activeSelf());
    waitSeconds(1.05);
    EXPECT_NEAR(rocket->position().y, 8.0f, 1e-3f);
}

TEST_F(HardLevel11Test, LeftWhileTheStoneFallsTheNextVisitStartsUnderTheLeavesWithNoWin) {
    strokeTo(*this, leaves, leaves->get<MaskFinger>()->countPixelHaveColor);
    rubRope(ropeMask()->countPixelHaveColor);
    waitSeconds(0.5);
    ASSERT_LT(stone->localPosition().y, stoneAt.y - 0.1f) << "falling";

    choose("Level1");
    choose("HardLevel11");
    expectNear(stone->localPosition(), stoneAt);
    expectNear(rocket->localPosition(), rocketAt);
    EXPECT_FALSE(rope->activeSelf());
    EXPECT_TRUE(cables->activeSelf());
    EXPECT_FALSE(fire->activeSelf());
    EXPECT_TRUE(pristine(leaves->get<MaskFinger>()));
    EXPECT_TRUE(pristine(ropeMask()));
    waitSeconds(3.0);
    expectNear(stone->localPosition(), stoneAt, "the cut-short fall does not carry on");
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);
}

// Won and handed over: the launch is undone before the next visit.
TEST_F(HardLevel11Test, AfterTheLaunchTheNextVisitFindsTheRocketColdOnItsPad) {
    strokeTo(*this, leaves, leaves->get<MaskFinger>()->countPixelHaveColor);
    rubRope(ropeMask()->countPixelHaveColor);
    waitSeconds(3.0);
    ASSERT_EQ(host->handOvers(), 1);
    leaveCompletedLevel();
    choose("HardLevel11");
    expectNear(rocket->localPosition(), rocketAt);
    expectNear(stone->localPosition(), stoneAt);
    EXPECT_FALSE(fire->activeSelf());
    EXPECT_TRUE(cables->activeSelf());
    EXPECT_FALSE(rope->activeSelf());
}

}  // namespace
