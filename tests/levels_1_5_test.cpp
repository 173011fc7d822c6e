// Levels 1, 2, 3, 4v2 and 5v2 on the real main scene, driven through the real input path.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using harness::erasedCount;
using harness::eraseExactly;
using harness::pixelsFor;
using harness::pristine;
using LevelsOneToFive = harness::LevelTest;

// A spot inside the play area that no collider covers in these levels.
const eng::Vec3 kEmptySpot{3.5f, 2.7f, 0};  // below the question card, clear of the art

// Level 1: one pixel short of 70 % fails and gives the whole beard back; exactly 70 % wins.
TEST_F(LevelsOneToFive, Level1BeardThresholdIsSeventyPercentOfOneStroke) {
    choose("Level1");
    eng::Node* beard = find("Beard");
    eng::Node* playScreen = find("PlayScreen");
    MaskFinger* m = mask("Beard");
    // The press on the beard makes it the node the release checks; this first attempt fails.
    tapOn(beard);
    waitSeconds(0.5);
    ASSERT_TRUE(pristine(m));

    const int fails = Mn_Tick_Sign::failTicksShown;
    eraseExactly(m, pixelsFor(m, 70) - 1);
    tap(kEmptySpot);  // releases with the beard still the pressed node
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(failSignAt(), playScreen->position());
    EXPECT_TRUE(pristine(m)) << "a failed stroke gives the whole beard back";
    waitSeconds(0.5);

    const int handOvers = Mn_Main_UI::handOverCount;
    const int wins = Mn_Tick_Sign::winTicksShown;
    eraseExactly(m, pixelsFor(m, 70));
    tap(kEmptySpot);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    expectNear(winSignAt(), playScreen->position());
    EXPECT_TRUE(playScreen->activeSelf()) << "the young face waits half a second";
    waitSeconds(0.55);
    EXPECT_TRUE(find("Win")->activeInHierarchy());
    EXPECT_FALSE(playScreen->activeSelf());
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    waitSeconds(1.0);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

// Leaving a won level before its delay runs out cancels the hand-over and resets the level.
TEST_F(LevelsOneToFive, Level1LeftDuringTheWinDelayNeverHandsOverAndComesBackFresh) {
    eng::Node* level = choose("Level1");
    MaskFinger* m = mask("Beard");
    tapOn(find("Beard"));
    waitSeconds(0.5);
    const int handOvers = Mn_Main_UI::handOverCount;
    eraseExactly(m, pixelsFor(m, 90));
    tap(kEmptySpot);
    waitSeconds(0.6);
    ASSERT_TRUE(level->find("Win")->activeSelf());

    choose("Level2");
    waitSeconds(2.0);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    EXPECT_FALSE(level->find("Win")->activeSelf());
    EXPECT_TRUE(level->find("PlayScreen")->activeSelf());
    EXPECT_TRUE(level->find("Beard")->activeSelf());
    EXPECT_TRUE(pristine(m));
}

// Level 2: a failed attempt brings back only the erased pixels, which for a beard in erasing
// mode is the whole beard; 85 % is the line.
TEST_F(LevelsOneToFive, Level2FailedStrokeRestoresTheBeardAndEightyFivePercentWins) {
    eng::Node* level = choose("Level2");
    eng::Node* beard = find("Beard");
    MaskFinger* m = mask("Beard");
    tapOn(beard);
    waitSeconds(0.5);

    const int fails = Mn_Tick_Sign::failTicksShown;
    // A real stroke, most of the beard but not enough.
    eng::Bounds b = beard->get<eng::SpriteRenderer>()->worldBounds();
    nlohmann::json stroke = {{"stroke", {{b.min.x + 0.3, b.center().y}, {b.max.x - 0.3, b.center().y},
                                         {b.max.x - 0.3, b.min.y + 0.4}, {b.min.x + 0.3, b.min.y + 0.4}}},
                             {"seconds", 0.6}};
    auto r = eng::playScript(rt, host.get(), nlohmann::json::array({stroke}));
    ASSERT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(failSignAt(), level->position());
    EXPECT_EQ(erasedCount(m), 0);
    EXPECT_TRUE(pristine(m));
    EXPECT_TRUE(find("Cry")->activeSelf());
    waitSeconds(0.5);

    eraseExactly(m, pixelsFor(m, 85) - 1);
    tap(kEmptySpot);
    EXPECT_FALSE(find("Smile")->activeSelf());
    waitSeconds(0.5);
    const int handOvers = Mn_Main_UI::handOverCount;
    eraseExactly(m, pixelsFor(m, 85));
    tap(kEmptySpot);
    expectNear(winSignAt(), level->position());
    waitSeconds(0.55);
    EXPECT_TRUE(find("Smile")->activeSelf());
    EXPECT_FALSE(find("Cry")->activeSelf());
    waitSeconds(1.0);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

// Level 3: a short stroke puts the curtain back without a tick; the caught thief shows up where
// the scene put him, also after something moved him.
TEST_F(LevelsOneToFive, Level3CurtainFallsBackSilentlyAndTheThiefAppearsAtHisPlace) {
    choose("Level3");
    eng::Node* curtain = find("Curtain");
    eng::Node* appear = find("ThriefAppear");
    MaskFinger* m = mask("Curtain");
    const eng::Vec3 scenePos = appear->localPosition();
    const int fails = Mn_Tick_Sign::failTicksShown;

    tapOn(curtain);
    eraseExactly(m, pixelsFor(m, 60) - 1);
    tap(kEmptySpot);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails) << "no tick in this level";
    EXPECT_TRUE(pristine(m));
    EXPECT_FALSE(appear->activeSelf());

    appear->setLocalPosition({-2, 2, 0});
    eraseExactly(m, pixelsFor(m, 60));
    tap(kEmptySpot);
    waitSeconds(0.55);
    EXPECT_FALSE(curtain->activeSelf());
    EXPECT_FALSE(find("Thrief")->activeSelf());
    EXPECT_TRUE(appear->activeInHierarchy());

    choose("Level1");  // leaving resets
    EXPECT_EQ(appear->localPosition(), scenePos);
    EXPECT_FALSE(appear->activeSelf());
    EXPECT_TRUE(curtain->activeSelf());
    EXPECT_TRUE(pristine(m));
}

struct Level4Fixture : LevelsOneToFive {
    eng::Node* table = nullptr;
    eng::Node* dot = nullptr;
    void SetUp() override {
        choose("Level4v2");
        table = find("table");
        dot = find("yellowpoint");
    }
    MaskFinger* cube(int i) { return table->child(i)->get<MaskFinger>(); }
};

// Rubbing a cube away is the wrong answer: the next release on a cube puts every cube back,
// without a tick, and logs its check.
TEST_F(Level4Fixture, RubbedCubeResetsTheWholeTableAtTheNextReleaseOnACube) {
    MaskFinger* red = mask("CubeRed1");
    MaskFinger* blue = mask("CubeBlue2");
    const eng::Vec3 bluePos = blue->node()->localPosition();
    blue->node()->setLocalPosition({0, 0, 0});  // something moved it
    const int fails = Mn_Tick_Sign::failTicksShown;

    eraseExactly(blue, pixelsFor(blue, 50));
    eraseExactly(red, pixelsFor(red, 80));
    tap(kEmptySpot);  // no cube pressed yet: nothing is checked
    EXPECT_EQ(erasedCount(red), pixelsFor(red, 80));

    tapOn(find("CubeYellow1"));
    EXPECT_TRUE(rt.scene.log.contains("check"));
    EXPECT_TRUE(pristine(red));
    EXPECT_TRUE(pristine(blue));
    EXPECT_TRUE(pristine(mask("CubeYellow1")));
    EXPECT_EQ(blue->node()->localPosition(), bluePos);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails);
    waitSeconds(2);
    EXPECT_TRUE(red->node()->activeSelf());
    EXPECT_TRUE(dot->activeSelf());
}

// The dot at 60 % does nothing and stays rubbed; a later stroke that takes it to 80 % wins, and
// the cubes vanish one colour a second.
TEST_F(Level4Fixture, DotWinsAtEightyPercentOverSeveralStrokesAndColoursVanishInOrder) {
    MaskFinger* m = dot->get<MaskFinger>();
    const int handOvers = Mn_Main_UI::handOverCount;
    tapOn(find("CubeViolet1"));
    eraseExactly(m, pixelsFor(m, 60));
    tapOn(find("CubeViolet1"));  // a release on a cube checks
    EXPECT_TRUE(dot->activeSelf());
    EXPECT_EQ(erasedCount(m), pixelsFor(m, 60)) << "a partly rubbed dot stays as it is";

    const int wins = Mn_Tick_Sign::winTicksShown;
    eraseExactly(m, pixelsFor(m, 80) - pixelsFor(m, 60));
    tapOn(find("CubeViolet1"));
    EXPECT_FALSE(dot->activeSelf());
    EXPECT_FALSE(m->HavePixelColor()) << "the dot is cleared";
    for (int i = 0; i < table->childCount(); ++i)
        if (cube(i) != m) {
            EXPECT_TRUE(pristine(cube(i))) << table->child(i)->name;
        }
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins) << "the tick waits half a second";
    waitSeconds(0.55);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    expectNear(winSignAt(), find("posEnd")->position());

    struct Step { double at; const char* gone; const char* still; };
    const Step steps[] = {{1.05, "CubeBlue2", "CubeYellow1"}, {2.05, "CubeYellow2", "CubeViolet1"},
                          {3.05, "CubeViolet2", "CubeRed1"}, {4.05, "CubeRed2", nullptr}};
    double t = 0.55;
    for (const Step& s : steps) {
        waitSeconds(s.at - t);
        t = s.at;
        EXPECT_FALSE(find(s.gone)->activeSelf()) << s.gone << " at " << s.at << " s";
        if (s.still) {
            EXPECT_TRUE(find(s.still)->activeSelf()) << s.still << " at " << s.at << " s";
        }
    }
    waitSeconds(0.6);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

// After a win the level comes back whole: every cube and the dot, and the dot can win again.
TEST_F(Level4Fixture, WonLevelPlaysAgainFromTheStart) {
    MaskFinger* m = dot->get<MaskFinger>();
    tapOn(find("CubeRed2"));
    eraseExactly(m, pixelsFor(m, 100));
    tapOn(find("CubeRed2"));
    waitSeconds(5);
    leaveCompletedLevel();

    choose("Level4v2");
    EXPECT_TRUE(dot->activeInHierarchy());
    EXPECT_TRUE(pristine(m));
    for (int i = 0; i < table->childCount(); ++i) EXPECT_TRUE(table->child(i)->activeInHierarchy());

    const int handOvers = Mn_Main_UI::handOverCount;
    auto r = eng::playScript(rt, host.get(),
                             nlohmann::json::parse(R"([{"scrub": "yellowpoint"}, {"expect": "won", "within": 6}])"));
    EXPECT_EQ(r.exitCode, 0) << r.message;
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

// Level 5v2: the fail tick is at the level node and the water comes back; the win tick is at the
// fish and the water is gone half a second later.
TEST_F(LevelsOneToFive, Level5WaterComesBackOrClearsAfterTheWin) {
    eng::Node* level = choose("Level5v2");
    MaskFinger* water = mask("waterTop");
    const int fails = Mn_Tick_Sign::failTicksShown;
    eraseExactly(water, pixelsFor(water, 60) - 1);
    tap(kEmptySpot);  // this level checks every release, pressed node or not
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(failSignAt(), level->position());
    EXPECT_TRUE(pristine(water));
    waitSeconds(0.5);

    eraseExactly(water, pixelsFor(water, 60));
    tap(kEmptySpot);
    expectNear(winSignAt(), find("Fish")->position());
    EXPECT_TRUE(water->HavePixelColor());
    waitSeconds(0.55);
    EXPECT_FALSE(water->HavePixelColor());

    choose("Level1");
    EXPECT_TRUE(pristine(water)) << "leaving the level brings the water back";
}

}  // namespace
