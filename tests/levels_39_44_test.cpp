// Levels 39 to 44 on the real main scene, driven through the real input path: the thresholds,
// where the signs go, and what a check leaves behind that the walkthrough cannot see.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::erasedCount;
using harness::pristine;
using Game = harness::LevelGame;

// Press on `sprite`, erase exactly `pixels` of it while the finger is down, release there.
void rubPixels(Game& g, eng::Node* sprite, int pixels) {
    const eng::Vec2 at = g.screenAt(sprite->get<eng::SpriteRenderer>()->worldBounds().center());
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    auto* m = sprite->get<MaskFinger>();
    harness::eraseExactly(m, pixels - erasedCount(m));
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
}

float planarDistance(eng::Vec3 a, eng::Vec3 b) { return (a - b).xy().length(); }

// ---- The fixed thresholds: one pixel short fails, the exact share wins ----

struct ShareCase {
    std::string level, sprite;
    float percent;
    bool failTick;         // a wrong attempt shows a fail tick
    std::string failSign;  // where it shows: a node name, "" for the level node
    bool winTick;
};
void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << c.level << " " << c.sprite << " at " << c.percent << " %";
}
std::string shareName(const ::testing::TestParamInfo<ShareCase>& info) { return info.param.level + "_" + info.param.sprite; }

class Share39to44 : public ::testing::TestWithParam<ShareCase> {};

TEST_P(Share39to44, OnePixelShortFailsAndRestoresTheExactShareWins) {
    const ShareCase& c = GetParam();
    Game g;
    eng::Node* level = g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    auto* m = sprite->get<MaskFinger>();
    const int needed = harness::pixelsFor(m, c.percent);
    const int fails = g.host->failTicks(), wins = g.host->winTicks();

    rubPixels(g, sprite, needed - 1);
    EXPECT_EQ(g.host->failTicks(), fails + (c.failTick ? 1 : 0));
    if (c.failTick) {
        eng::Node* at = c.failSign.empty() ? level : g.find(c.failSign);
        EXPECT_LT(planarDistance(Game::failSignAt(), at->position()), 1e-4f) << "fail sign away from " << at->name;
    }
    EXPECT_TRUE(pristine(m)) << "a short stroke gives the whole sprite back";
    g.rt.runSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(g.host->handOvers(), 0);

    rubPixels(g, sprite, needed);
    EXPECT_EQ(g.host->winTicks(), wins + (c.winTick ? 1 : 0));
    g.rt.runSeconds(level->get<Level>()->timeToGoNextLevel + 0.1);
    EXPECT_EQ(g.host->handOvers(), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, Share39to44,
                         ::testing::Values(ShareCase{"Level39", "fifteen", 70, true, "", true},
                                           ShareCase{"Level40", "Bag", 85, true, "", true},
                                           ShareCase{"Level41", "Rope", 75, true, "Rope", true},
                                           ShareCase{"Level42", "Bushses1", 70, false, "", false},
                                           ShareCase{"Level44", "Screen", 85, false, "", true}),
                         shareName);

// ---- Level 39: the weights come back on every check, the winning one too ----

TEST(Level39, AWinningStrokeRestoresTheWeightsBeforeTheWonStateShows) {
    Game g;
    g.choose("Level39");
    eng::Node* fifteen = g.find("fifteen");
    eng::Node* ten = g.find("notBalance2");
    harness::eraseShare(ten, 0.5);  // the same stroke also rubbed half of the 10 kg under it
    g.rubTo(fifteen, 0.75);

    EXPECT_EQ(g.host->winTicks(), 1);
    EXPECT_TRUE(pristine(fifteen->get<MaskFinger>())) << "restored at once, though it won";
    EXPECT_TRUE(pristine(ten->get<MaskFinger>()));
    EXPECT_TRUE(fifteen->activeSelf());
    EXPECT_TRUE(g.find("rate")->activeSelf());
    EXPECT_FALSE(g.find("balance")->activeSelf());

    g.rt.runSeconds(0.55);
    EXPECT_FALSE(fifteen->activeSelf());
    EXPECT_FALSE(g.find("rate")->activeSelf());
    EXPECT_TRUE(g.find("balance")->activeInHierarchy());
}

// Three weights carry the script: one release asks three times, and shows one sign.
TEST(Level39, RubbingAWrongWeightFailsOnceAndPutsEveryWeightBack) {
    Game g;
    g.choose("Level39");
    eng::Node* fifteen = g.find("fifteen");
    harness::eraseShare(fifteen, 0.6);
    harness::eraseShare(g.find("notBalance1"), 0.4);
    g.rubTo(g.find("notBalance2"), 1.0);
    EXPECT_EQ(g.host->failTicks(), 1);
    for (const char* name : {"fifteen", "notBalance1", "notBalance2"})
        EXPECT_TRUE(pristine(g.find(name)->get<MaskFinger>())) << name;
    // Strokes do not add up: 60 % before and 60 % again is still one short stroke.
    g.rubTo(fifteen, 0.6);
    EXPECT_EQ(g.host->winTicks(), 0);
}

// ---- Level 40: the sack and the bomb are back on the next visit ----

TEST(Level40, AfterTheBlastTheNextVisitFindsTheSackOverTheBomb) {
    Game g;
    g.choose("Level40");
    eng::Node* bag = g.find("Bag");
    eng::Node* boom = g.find("Boom");
    auto* boomSprite = boom->get<eng::SpriteRenderer>();
    const auto bombLook = boomSprite->sprite;
    const eng::Vec3 bombScale = boom->localScale();

    g.rubTo(bag, 0.9);
    g.rt.runSeconds(0.6);
    EXPECT_FALSE(bag->activeSelf());
    EXPECT_TRUE(boom->get<eng::Animation>()->isPlaying());
    g.rt.runSeconds(0.5);
    EXPECT_NE(boomSprite->sprite, bombLook) << "the bomb has gone off";

    g.rt.runSeconds(1.5);
    ASSERT_EQ(g.host->handOvers(), 1);
    g.leaveCompletedLevel();  // on to the next level, which hides this one
    g.choose("Level40");
    EXPECT_TRUE(bag->activeInHierarchy());
    EXPECT_TRUE(pristine(bag->get<MaskFinger>()));
    EXPECT_EQ(boomSprite->sprite, bombLook);
    EXPECT_EQ(boom->localScale(), bombScale);
    EXPECT_FALSE(boom->get<eng::Animation>()->isPlaying());
}

// ---- Level 41: the won state swaps the scene; leaving puts it back ----

TEST(Level41, FreedBoyAndCutRopeAreUndoneByTheReset) {
    Game g;
    g.choose("Level41");
    g.rubTo(g.find("Rope"), 0.8);
    EXPECT_LT(planarDistance(Game::winSignAt(), g.find("Rope")->position()), 1e-4f);
    g.rt.runSeconds(0.55);
    EXPECT_FALSE(g.find("control")->activeSelf());
    EXPECT_TRUE(g.find("boyAnim")->activeInHierarchy());
    EXPECT_TRUE(g.find("RopeChair")->activeInHierarchy());

    g.choose("Level41");
    EXPECT_TRUE(g.find("control")->activeInHierarchy());
    EXPECT_FALSE(g.find("boyAnim")->activeSelf());
    EXPECT_FALSE(g.find("RopeChair")->activeSelf());
    EXPECT_TRUE(pristine(g.find("Rope")->get<MaskFinger>()));
}

// ---- Level 42: only the second bush counts, and a win shows no tick ----

TEST(Level42, TheFirstBushNeverWinsAndTheSecondCompletesWithoutATick) {
    Game g;
    g.choose("Level42");
    eng::Node* first = g.find("Bushses0");
    eng::Node* second = g.find("Bushses1");
    harness::eraseShare(second, 0.6);  // rubbed before, short of the share
    g.rubTo(first, 1.0);
    EXPECT_EQ(g.host->failTicks(), 0);
    EXPECT_EQ(g.host->winTicks(), 0);
    for (const char* name : {"Bushses0", "Bushses1", "Bushses2"})
        EXPECT_TRUE(pristine(g.find(name)->get<MaskFinger>())) << name;
    g.rt.runSeconds(2.8);
    EXPECT_EQ(g.host->handOvers(), 0);

    g.rubTo(second, 0.7);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_EQ(g.host->failTicks(), 0);
    EXPECT_GT(erasedCount(second), 0) << "the bush stays rubbed away: it is the won state";
    g.rt.runSeconds(1.7);
    EXPECT_EQ(g.host->handOvers(), 0) << "not before timeToGoNextLevel";
    g.rt.runSeconds(0.2);
    EXPECT_EQ(g.host->handOvers(), 1);
}

// ---- Level 43: a fresh threshold from the scene's random on every check ----

// The thresholds a check draws after the scene's random is seeded with `seed`.
std::vector<float> thresholdsFor(uint64_t seed, int count) {
    eng::Random r(seed);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(r.range(40, 80));
    return out;
}

// A seed whose first draw lies above `percent` and second below it, by a clear margin.
uint64_t seedFailingThenWinning(float percent) {
    for (uint64_t s = 1; s < 100000; ++s) {
        auto t = thresholdsFor(s, 2);
        if (t[0] > percent + 2 && t[1] < percent - 2) return s;
    }
    return 0;
}

TEST(Level43, TheSameShareFailsOnOneReleaseAndWinsOnTheNext) {
    Game g;
    g.choose("Level43");
    eng::Node* prize = g.find("maskFingers0");
    const int sixty = harness::pixelsFor(prize->get<MaskFinger>(), 60);
    const uint64_t seed = seedFailingThenWinning(60);
    ASSERT_NE(seed, 0u);
    g.rt.scene.random.seed(seed);

    rubPixels(g, prize, sixty);
    EXPECT_EQ(g.host->failTicks(), 1) << "first threshold " << thresholdsFor(seed, 1)[0];
    EXPECT_LT(planarDistance(Game::failSignAt(), prize->position()), 1e-4f) << "at the node of the script that asked";
    EXPECT_TRUE(pristine(prize->get<MaskFinger>()));
    EXPECT_EQ(g.host->winTicks(), 0);

    rubPixels(g, prize, sixty);
    EXPECT_EQ(g.host->winTicks(), 1) << "second threshold " << thresholdsFor(seed, 2)[1];
    EXPECT_LT(planarDistance(Game::winSignAt(), prize->position()), 1e-4f);
}

struct DrawCase { int percentTenths; bool wins; };  // erased share in tenths of a percent
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.percentTenths / 10.0 << " % erased " << (c.wins ? "always wins" : "never wins");
}
std::string drawName(const ::testing::TestParamInfo<DrawCase>& info) {
    return "Erased" + std::to_string(info.param.percentTenths) + "Tenths" + (info.param.wins ? "_AlwaysWins" : "_NeverWins");
}

class Level43Bounds : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Level43Bounds, WholeRangeOfDrawsAgrees) {
    const DrawCase c = GetParam();
    for (uint64_t seed : {1u, 2u, 7u, 42u, 1234u, 99991u}) {
        Game g;
        g.choose("Level43");
        eng::Node* prize = g.find("maskFingers0");
        auto* m = prize->get<MaskFinger>();
        int pixels = harness::pixelsFor(m, c.percentTenths / 10.0f);
        if (!c.wins) pixels -= 1;  // just under the share named
        g.rt.scene.random.seed(seed);
        rubPixels(g, prize, pixels);
        EXPECT_EQ(g.host->winTicks(), c.wins ? 1 : 0) << "seed " << seed;
        EXPECT_EQ(g.host->failTicks(), c.wins ? 0 : 1) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, Level43Bounds,
                         ::testing::Values(DrawCase{800, true}, DrawCase{1000, true}, DrawCase{400, false},
                                           DrawCase{100, false}),
                         drawName);

TEST(Level43, TheBonusPanelFailsAtItselfAndRestoresBothPanels) {
    Game g;
    g.choose("Level43");
    eng::Node* prize = g.find("maskFingers0");
    eng::Node* bonus = g.find("maskFingers1");
    harness::eraseShare(prize, 0.3);
    g.rubTo(bonus, 1.0);
    EXPECT_EQ(g.host->failTicks(), 1);
    EXPECT_LT(planarDistance(Game::failSignAt(), bonus->position()), 1e-4f);
    EXPECT_TRUE(pristine(prize->get<MaskFinger>()));
    EXPECT_TRUE(pristine(bonus->get<MaskFinger>()));
    EXPECT_EQ(g.host->winTicks(), 0);
}

// ---- Level 44: the singer alone is not the screen ----

TEST(Level44, RubbingTheSingerAwayRestoresHimAndTheScreenWithoutATick) {
    Game g;
    g.choose("Level44");
    eng::Node* screen = g.find("Screen");
    eng::Node* person = g.find("person");
    g.play({{{"scrub", "person"}, {"cover", 1.0}}});
    EXPECT_EQ(g.host->failTicks(), 0);
    EXPECT_TRUE(pristine(person->get<MaskFinger>()));
    EXPECT_TRUE(pristine(screen->get<MaskFinger>()));
    EXPECT_TRUE(g.find("TV_1")->activeSelf());

    g.rubTo(screen, 0.9);
    EXPECT_LT(planarDistance(Game::winSignAt(), g.find("posEnd")->position()), 1e-4f);
    g.rt.runSeconds(0.55);
    for (const char* name : {"micro", "Screen", "person", "TV_1"}) EXPECT_FALSE(g.find(name)->activeSelf()) << name;
    EXPECT_TRUE(g.find("finishLevel")->activeInHierarchy());
}

}  // namespace
