// Levels 45 to 50 on the real main scene, driven through the real input path: the share each
// level needs, which releases reach its check, where the signs show, strokes that add up, and
// the level that hands over to the shell at once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using harness::erasedCount;
using harness::eraseExactly;
using harness::eraseShare;
using harness::pixelsFor;
using harness::pristine;
using Levels45To50 = harness::LevelTest;

// Press on `pressed` (it becomes the node the release reports), top the erased pixels of
// `sprite` up to `total` while the finger is down (the brush under the press counts), release
// where the press was.
void strokeTo(harness::LevelGame& g, eng::Node* pressed, MaskFinger* sprite, int total) {
    const eng::Vec2 at = g.screenAt(pressed->get<eng::SpriteRenderer>()->worldBounds().center());
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    ASSERT_LE(erasedCount(sprite), total) << "the press alone erased more than the stroke should";
    eraseExactly(sprite, total - erasedCount(sprite));
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
}

// ---- One stroke that reaches the share exactly wins; one pixel fewer does not ----

struct ThresholdCase {
    const char* level;
    const char* sprite;
    float percent;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.level << " " << c.sprite << " " << c.percent << " %"; }
std::string thresholdName(const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.level; }

class Threshold : public harness::LevelTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Threshold, OnePixelShortIsNotAWinAndTheExactShareIs) {
    const ThresholdCase& c = GetParam();
    choose(c.level);
    eng::Node* node = find(c.sprite);
    MaskFinger* m = mask(c.sprite);
    const int handOvers = Mn_Main_UI::handOverCount;
    const int wins = Mn_Tick_Sign::winTicksShown;

    strokeTo(*this, node, m, pixelsFor(m, c.percent) - 1);
    waitSeconds(0.5);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);

    // Levels that restore on a miss start again from nothing; the mountain keeps what was rubbed.
    strokeTo(*this, node, m, pixelsFor(m, c.percent));
    waitSeconds(3.5);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1) << c.level << " at exactly " << c.percent << " %";
}

INSTANTIATE_TEST_SUITE_P(Levels45To50, Threshold,
                         ::testing::Values(ThresholdCase{"Level45", "sunny", 90}, ThresholdCase{"Level46", "grass", 85},
                                           ThresholdCase{"Level47", "Cocoon", 90}, ThresholdCase{"Level48", "Mountain", 85},
                                           ThresholdCase{"Level49", "Sun", 70}, ThresholdCase{"Level50", "cloud", 90}),
                         thresholdName);

// ---- Level 45: only a release of the sun checks ----

TEST_F(Levels45To50, Level45ReleaseOfTheFlowerChecksNothingWhateverWasErased) {
    eng::Node* level = choose("Level45");
    eng::Node* sunny = find("sunny");
    eng::Node* flower = find("cryFlower");
    MaskFinger* sun = mask("sunny");
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;
    const int handOvers = Mn_Main_UI::handOverCount;

    // The stroke begins on the flower and takes nearly the whole sun: the flower carries no
    // script of the level, so nothing is checked, nothing restored.
    strokeTo(*this, flower, sun, pixelsFor(sun, 95));
    waitSeconds(0.2);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins);
    EXPECT_GE(erasedCount(sun), pixelsFor(sun, 95)) << "no check, so no restore";
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    EXPECT_TRUE(find("sunnyAndCry")->activeSelf());

    // What the stroke took stays, so the next release of the sun itself wins.
    tapOn(sunny);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
}

// A short stroke on the sun fails at the sun and gives both pictures back; the rain comes a
// full second after the win.
TEST_F(Levels45To50, Level45FailsAtTheSunRestoresBothAndRainsASecondAfterTheWin) {
    choose("Level45");
    eng::Node* sunny = find("sunny");
    eng::Node* flower = find("cryFlower");
    MaskFinger* sun = mask("sunny");
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;

    strokeTo(*this, flower, flower->get<MaskFinger>(), pixelsFor(flower->get<MaskFinger>(), 30));
    strokeTo(*this, sunny, sun, pixelsFor(sun, 40));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(harness::LevelGame::failSignAt(), sunny->position());
    EXPECT_TRUE(pristine(sun));
    EXPECT_TRUE(pristine(flower->get<MaskFinger>())) << "the rubbed flower comes back with the sun";
    waitSeconds(0.5);

    strokeTo(*this, sunny, sun, pixelsFor(sun, 95));
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    expectNear(harness::LevelGame::winSignAt(), sunny->position());
    waitSeconds(0.9);
    EXPECT_FALSE(find("rainAndHappy")->activeSelf()) << "the rain waits a full second";
    waitSeconds(0.2);
    EXPECT_TRUE(find("rainAndHappy")->activeSelf());
    EXPECT_FALSE(find("sunnyAndCry")->activeSelf());
    EXPECT_FALSE(find("summer")->activeSelf());
}

// ---- Levels 46 and 47: a miss is silent and gives the pictures back ----

struct SilentCase {
    const char* level;
    const char* pressed;   // where the stroke begins
    const char* rubbed;    // what it takes away
    const char* restored;  // a second picture the miss gives back as well (or null)
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.level << ": " << c.rubbed << " from " << c.pressed; }
std::string silentName(const ::testing::TestParamInfo<SilentCase>& info) {
    return std::string(info.param.level) + "_" + info.param.rubbed;
}

class SilentMiss : public harness::LevelTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentMiss, NoFailTickAndThePicturesComeBack) {
    const SilentCase& c = GetParam();
    eng::Node* level = choose(c.level);
    MaskFinger* rubbed = mask(c.rubbed);
    MaskFinger* other = c.restored ? mask(c.restored) : nullptr;
    if (other) eraseExactly(other, 200);
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int handOvers = Mn_Main_UI::handOverCount;

    strokeTo(*this, find(c.pressed), rubbed, pixelsFor(rubbed, 60));
    EXPECT_TRUE(pristine(rubbed));
    if (other) {
        EXPECT_TRUE(pristine(other)) << c.restored;
    }
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails) << "no wrong-answer sign in " << c.level;
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
}

INSTANTIATE_TEST_SUITE_P(Levels45To50, SilentMiss,
                         ::testing::Values(SilentCase{"Level46", "grass", "grass", nullptr},
                                           SilentCase{"Level47", "Cocoon", "Cocoon", "CanhCay"},
                                           SilentCase{"Level47", "CanhCay", "CanhCay", "Cocoon"}),
                         silentName);

// The butterfly comes out at PosEnd, and the branch a winning stroke scraped grows back.
TEST_F(Levels45To50, Level47WonCocoonGoesAndTheBranchIsWhole) {
    choose("Level47");
    MaskFinger* cocoon = mask("Cocoon");
    MaskFinger* branch = mask("CanhCay");
    eraseExactly(branch, 300);
    strokeTo(*this, find("Cocoon"), cocoon, pixelsFor(cocoon, 95));
    expectNear(harness::LevelGame::winSignAt(), find("PosEnd")->position());
    EXPECT_FALSE(pristine(branch)) << "the branch waits for the won state";
    waitSeconds(0.55);
    EXPECT_TRUE(find("Butterfly")->activeSelf());
    EXPECT_FALSE(find("Cocoon")->activeSelf());
    EXPECT_TRUE(pristine(branch));
}

// ---- Level 48: strokes add up, and the shell takes over in the same release ----

TEST_F(Levels45To50, Level48TwoStrokesWinAndTheShellTakesOverAtOnceWithTheLevelReset) {
    eng::Node* level = choose("Level48");
    eng::Node* mountain = find("Mountain");
    eng::Node* girl = find("girl");
    eng::Node* ring = find("swimmingFloat");
    MaskFinger* m = mask("Mountain");
    const eng::Vec3 girlAt = girl->position();
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;
    const int handOvers = Mn_Main_UI::handOverCount;

    strokeTo(*this, mountain, m, pixelsFor(m, 50));
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails) << "a miss does nothing at all";
    EXPECT_GE(erasedCount(m), pixelsFor(m, 50)) << "what the first stroke took stays gone";

    strokeTo(*this, mountain, m, pixelsFor(m, 85));
    // Within the release that won: the dialog is up, without a sign or a wait...
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins);
    EXPECT_NE(live("goNextLvlBtn"), nullptr);
    // ...and hiding the level has already undone the won state.
    EXPECT_FALSE(level->activeInHierarchy());
    EXPECT_TRUE(mountain->activeSelf());
    EXPECT_TRUE(pristine(m));
    EXPECT_FALSE(ring->activeSelf());
    expectNear(girl->position(), girlAt);

    waitSeconds(3);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1) << "one win hands over once";
    leaveCompletedLevel();
    choose("Level48");
    expectNear(girl->position(), girlAt);
    EXPECT_TRUE(pristine(m));
}

// ---- Level 49: two scripts check every release, and their signs collapse into one ----

TEST_F(Levels45To50, Level49BothScriptsCheckButOneSignShowsAndOneWinHandsOverOnce) {
    choose("Level49");
    eng::Node* sun = find("Sun");
    MaskFinger* m = mask("Sun");
    eng::Node* posTick = find("posTick");
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;
    const int handOvers = Mn_Main_UI::handOverCount;

    // Switching the lamp off is a wrong answer too: both scripts fail, one sign shows.
    tapOn(find("Lamp"));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(harness::LevelGame::failSignAt(), posTick->position());
    waitSeconds(0.5);

    strokeTo(*this, sun, m, pixelsFor(m, 50));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 2);
    EXPECT_TRUE(pristine(m));
    waitSeconds(0.5);

    strokeTo(*this, sun, m, pixelsFor(m, 80));
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    expectNear(harness::LevelGame::winSignAt(), posTick->position());
    waitSeconds(0.55);
    EXPECT_TRUE(find("DarkSky")->activeSelf());
    EXPECT_TRUE(find("Moon")->activeSelf());
    EXPECT_FALSE(find("LightSky")->activeSelf());
    EXPECT_FALSE(sun->activeSelf());
    waitSeconds(2);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);

    leaveCompletedLevel();
    choose("Level49");
    EXPECT_TRUE(sun->activeSelf());
    EXPECT_TRUE(pristine(m));
    EXPECT_TRUE(find("LightSky")->activeSelf());
    EXPECT_FALSE(find("Moon")->activeSelf());
}

// ---- Level 50: the fail sign shows at the picture whose release asked ----

TEST_F(Levels45To50, Level50FailsAtTheReleasedPictureAndRestoresBoth) {
    choose("Level50");
    eng::Node* cloud = find("cloud");
    eng::Node* tree = find("tree");
    MaskFinger* cloudMask = mask("cloud");
    MaskFinger* treeMask = mask("tree");
    const int fails = Mn_Tick_Sign::failTicksShown;

    strokeTo(*this, tree, cloudMask, pixelsFor(cloudMask, 60));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1) << "the tree's own release checks once";
    expectNear(harness::LevelGame::failSignAt(), tree->position());
    EXPECT_TRUE(pristine(cloudMask));
    EXPECT_TRUE(pristine(treeMask));
    waitSeconds(0.5);

    eraseExactly(treeMask, 300);
    strokeTo(*this, cloud, cloudMask, pixelsFor(cloudMask, 60));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 2);
    expectNear(harness::LevelGame::failSignAt(), cloud->position());
    EXPECT_TRUE(pristine(treeMask));
    waitSeconds(0.5);

    strokeTo(*this, cloud, cloudMask, pixelsFor(cloudMask, 95));
    expectNear(harness::LevelGame::winSignAt(), find("Sun")->position());
    waitSeconds(0.55);
    EXPECT_FALSE(find("DarkSky")->activeSelf());
    EXPECT_TRUE(find("LightSky")->activeSelf());
}

}  // namespace
