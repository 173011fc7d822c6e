// Levels 21, 22, 24 and 26 on the real main scene, through the real input path: strokes that
// never add up, two sprites that must go in the same stroke, the one pencil that counts, and a
// won turtle level that ignores releases until it is reset.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::eraseExactly;
using harness::eraseShare;
using harness::erasedCount;
using harness::pixelsFor;
using harness::pristine;
using Game = harness::LevelGame;

// Longer than a wrong-answer sign stays up, so the next request is shown again.
constexpr double kSignGone = 0.5;

void expectNear(eng::Vec3 a, eng::Vec3 b, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

eng::Vec2 centreOf(Game& g, eng::Node* sprite) {
    return g.screenAt(sprite->get<eng::SpriteRenderer>()->worldBounds().center());
}

// One stroke as the harness plays it: the finger goes down on `pressOn` (so it is the pressed
// node), `erase` runs while it is down, then the finger lifts.
template <class Erase>
void stroke(Game& g, eng::Node* pressOn, Erase erase) {
    const eng::Vec2 at = centreOf(g, pressOn);
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    erase();
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
}

// ---- Level 21: strokes on the weight never add up ----

TEST(Level21, TwoFortyPercentStrokesFailEachTimeAndHalfInOneStrokeLiftsTheElephant) {
    Game g;
    eng::Node* level = g.choose("Level21");
    eng::Node* weight = g.find("10kg");
    eng::Node* elephant = g.find("Elephan");
    eng::Node* flying = g.find("FlyElephan");
    MaskFinger* m = g.mask("10kg");
    const eng::Vec3 flyingStart = flying->localPosition();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The elephant rubbed as well: a failed check gives both back.
        stroke(g, weight, [&] {
            eraseShare(weight, 0.4);
            eraseShare(elephant, 0.3);
        });
        EXPECT_EQ(Mn_Tick_Sign::failTicksShown, attempt) << "attempt " << attempt;
        expectNear(Game::failSignAt(), level->position(), "fail sign at the level node");
        EXPECT_TRUE(pristine(m)) << "attempt " << attempt << ": the weight comes back whole";
        EXPECT_TRUE(pristine(elephant->get<MaskFinger>())) << "attempt " << attempt;
        g.waitSeconds(kSignGone);
    }
    g.waitSeconds(3.0);
    EXPECT_EQ(g.host->handOvers(), 0) << "80 % over two strokes is not a win";
    EXPECT_EQ(g.host->winTicks(), 0);

    // Pressed on the elephant, so the brush under the finger adds nothing to the weight.
    stroke(g, elephant, [&] { eraseExactly(m, pixelsFor(m, 50)); });
    EXPECT_EQ(g.host->winTicks(), 1);
    expectNear(Game::winSignAt(), level->position(), "win sign at the level node");
    EXPECT_FALSE(flying->activeSelf()) << "the elephant rises half a second after the tick";
    g.waitSeconds(0.55);
    EXPECT_TRUE(flying->activeInHierarchy());
    EXPECT_FALSE(weight->activeSelf());
    EXPECT_FALSE(elephant->activeSelf());
    g.waitSeconds(1.1);
    EXPECT_NEAR(flying->localPosition().y, 2.5f, 1e-4f);
    g.waitSeconds(1.0);
    EXPECT_EQ(g.host->handOvers(), 1);

    // The next visit starts on the ground again.
    g.leaveCompletedLevel();
    g.choose("Level21");
    EXPECT_FALSE(flying->activeSelf());
    expectNear(flying->localPosition(), flyingStart, "the flying elephant back at its start");
    EXPECT_TRUE(weight->activeSelf());
    EXPECT_TRUE(elephant->activeSelf());
    EXPECT_TRUE(pristine(m));
}

// ---- Level 22: socket and cable in the same stroke, half of each ----

struct PowerCase { double socket; double cable; bool wins; };
void PrintTo(const PowerCase& c, std::ostream* os) {
    *os << "socket " << c.socket * 100 << " %, cable " << c.cable * 100 << " %: " << (c.wins ? "opens" : "fails");
}
std::string powerName(const ::testing::TestParamInfo<PowerCase>& info) {
    return "Socket" + std::to_string(int(info.param.socket * 100 + 0.5)) + "_Cable" +
           std::to_string(int(info.param.cable * 100 + 0.5)) + (info.param.wins ? "_Opens" : "_Fails");
}

class Level22Power : public ::testing::TestWithParam<PowerCase> {};

TEST_P(Level22Power, BothHalvesInOneStrokeOpenTheFridgeAnythingLessRestoresBoth) {
    const auto c = GetParam();
    Game g;
    eng::Node* level = g.choose("Level22");
    eng::Node* socket = g.find("odien");
    eng::Node* cable = g.find("cable");
    eng::Node* fridge = g.find("fridge");
    eng::Node* open = g.find("openFridge");

    stroke(g, socket, [&] {
        eraseShare(socket, c.socket);
        eraseShare(cable, c.cable);
    });
    if (c.wins) {
        EXPECT_EQ(g.host->winTicks(), 1);
        EXPECT_EQ(g.host->failTicks(), 0);
        g.waitSeconds(0.55);
        EXPECT_TRUE(open->activeInHierarchy());
        EXPECT_FALSE(fridge->activeSelf());
        EXPECT_FALSE(socket->activeSelf());
        EXPECT_FALSE(cable->activeSelf());
        g.waitSeconds(1.5);
        EXPECT_EQ(g.host->handOvers(), 1);
    } else {
        EXPECT_EQ(g.host->failTicks(), 1);
        expectNear(Game::failSignAt(), level->position(), "fail sign at the level node");
        EXPECT_TRUE(pristine(socket->get<MaskFinger>())) << "the socket comes back";
        EXPECT_TRUE(pristine(cable->get<MaskFinger>())) << "the cable comes back";
        g.waitSeconds(2.5);
        EXPECT_EQ(g.host->handOvers(), 0);
        EXPECT_TRUE(fridge->activeSelf());
        EXPECT_FALSE(open->activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, Level22Power,
                         ::testing::Values(PowerCase{0.6, 0.4, false}, PowerCase{0.4, 0.6, false},
                                           PowerCase{1.0, 0.0, false}, PowerCase{0.5, 0.5, true}),
                         powerName);

// ---- Level 24: only the first pencil of the list counts ----

TEST(Level24, EveryPencilButTheStubNeverWinsAndTheStubAloneDoes) {
    Game g;
    g.choose("Level24");
    eng::Node* desk = g.find("penCil");
    eng::Node* win = g.find("pencilWin");
    std::vector<eng::Node*> pencils;
    for (int i = 0; i < 4; ++i) pencils.push_back(g.find("listPencils" + std::to_string(i)));

    stroke(g, pencils[3], [&] {
        for (size_t i = 1; i < pencils.size(); ++i) eraseShare(pencils[i], 1.0);
    });
    EXPECT_EQ(g.host->failTicks(), 1);
    expectNear(Game::failSignAt(), desk->position(), "fail sign over the desk");
    for (size_t i = 0; i < pencils.size(); ++i)
        EXPECT_TRUE(pristine(pencils[i]->get<MaskFinger>())) << "pencil " << i << " comes back";
    g.waitSeconds(2.5);
    EXPECT_EQ(g.host->handOvers(), 0);
    EXPECT_FALSE(win->activeSelf());

    // The stub just short of 90 % still fails; at 90 % it wins on its own.
    MaskFinger* stub = pencils[0]->get<MaskFinger>();
    // Pressed on another pencil, so the brush under the finger adds nothing to the stub.
    stroke(g, pencils[3], [&] { eraseExactly(stub, pixelsFor(stub, 90) - 1); });
    EXPECT_EQ(g.host->failTicks(), 2);
    EXPECT_EQ(erasedCount(stub), 0);
    g.waitSeconds(kSignGone);

    stroke(g, pencils[3], [&] { eraseExactly(stub, pixelsFor(stub, 90)); });
    EXPECT_EQ(g.host->winTicks(), 1);
    expectNear(Game::winSignAt(), pencils[0]->position(), "win sign on the stub");
    g.waitSeconds(0.15);
    EXPECT_FALSE(desk->activeSelf());
    EXPECT_TRUE(win->activeInHierarchy());
    g.waitSeconds(1.5);
    EXPECT_EQ(g.host->handOvers(), 1);
}

// ---- Level 26: a won level ignores releases until it is reset ----

TEST(Level26, AfterAWinReleasesShowNoTickUntilTheLevelIsReset) {
    Game g;
    g.choose("Level26");
    eng::Node* road = g.find("Road");
    eng::Node* body = g.find("turtleBody");
    eng::Node* shell = g.find("turtleShell");
    eng::Node* turtle = g.find("Turtle");
    eng::Node* end = g.find("posEnd");

    stroke(g, body, [&] { eraseShare(body, 0.9); });
    ASSERT_EQ(g.host->winTicks(), 1);
    expectNear(Game::winSignAt(), turtle->position(), "win sign on the turtle");

    // Rubbing the road, and the body again, while the win plays out: nothing answers.
    g.waitSeconds(0.2);
    stroke(g, road, [&] { eraseShare(road, 0.6); });
    g.waitSeconds(kSignGone);
    stroke(g, body, [&] { eraseShare(body, 1.0); });
    EXPECT_EQ(g.host->failTicks(), 0);
    EXPECT_EQ(g.host->winTicks(), 1);

    g.waitSeconds(2.2);
    EXPECT_FALSE(road->activeSelf());
    EXPECT_EQ(body->get<MaskFinger>()->CountPixelColor(), 0) << "the body is cleared completely";
    expectNear(shell->position(), end->position(), "the shell rolled over the road");
    g.waitSeconds(1.0);
    EXPECT_EQ(g.host->handOvers(), 1) << "one win hands over once";
}

// Leaving while the shell still rolls resets the level: the next visit finds the shell at the
// start, upright and still, and the level answers releases again.
TEST(Level26, LeftMidRollTheLevelComesBackFreshAndCanBeWonAgain) {
    Game g;
    g.choose("Level26");
    eng::Node* road = g.find("Road");
    eng::Node* body = g.find("turtleBody");
    eng::Node* shell = g.find("turtleShell");
    eng::Node* turtle = g.find("Turtle");
    const eng::Vec3 shellStart = g.find("posFirst")->localPosition();
    stroke(g, body, [&] { eraseShare(body, 1.0); });
    g.waitSeconds(1.2);
    ASSERT_GT(std::abs(shell->localRotation()), 1.0f) << "the shell should be rolling";

    g.choose("Level21");
    g.waitSeconds(1.0);
    g.choose("Level26");
    g.waitSeconds(1.0);
    expectNear(shell->localPosition(), shellStart, "the shell back beside the turtle");
    EXPECT_FLOAT_EQ(shell->localRotation(), 0.0f);
    EXPECT_TRUE(road->activeSelf());
    EXPECT_TRUE(pristine(body->get<MaskFinger>()));
    EXPECT_TRUE(pristine(road->get<MaskFinger>()));
    EXPECT_EQ(g.host->handOvers(), 0);

    stroke(g, road, [&] { eraseShare(road, 0.6); });
    EXPECT_EQ(g.host->failTicks(), 1);
    expectNear(Game::failSignAt(), turtle->position(), "fail sign on the turtle");
    EXPECT_TRUE(pristine(road->get<MaskFinger>()));
    g.waitSeconds(kSignGone);
    stroke(g, body, [&] { eraseShare(body, 0.85); });
    EXPECT_EQ(g.host->winTicks(), 2);
}

// ---- Levels with two draggable-object scripts: one check per script, one sign ----

struct TwoScriptCase { const char* levelClass; const char* pressOn; const char* rubbed; const char* otherSprite; };
void PrintTo(const TwoScriptCase& c, std::ostream* os) { *os << c.levelClass << ", " << c.rubbed << " rubbed"; }
std::string twoScriptName(const ::testing::TestParamInfo<TwoScriptCase>& info) { return info.param.levelClass; }

class TwoScripts : public ::testing::TestWithParam<TwoScriptCase> {};

TEST_P(TwoScripts, AFailedReleaseShowsOneFailSignAndRestoresTheSprites) {
    const auto c = GetParam();
    Game g;
    eng::Node* level = g.choose(c.levelClass);
    ASSERT_GE(level->getAllInChildren<CheckClick>().size(), 2u) << "the case needs a level with several draggable-object scripts";

    eng::Node* rubbed = g.find(c.rubbed);
    eng::Node* other = g.find(c.otherSprite);
    for (int release = 1; release <= 2; ++release) {
        stroke(g, g.find(c.pressOn), [&] {
            eraseShare(rubbed, 0.3);
            eraseShare(other, 0.3);
        });
        EXPECT_EQ(Mn_Tick_Sign::failTicksShown, release) << "release " << release << ": one sign, not one per script";
        int shown = 0;
        for (eng::Node* sign : Mn_Tick_Sign::instance->listTickFail) shown += sign->activeSelf();
        EXPECT_EQ(shown, 1) << "release " << release;
        EXPECT_TRUE(pristine(rubbed->get<MaskFinger>())) << "release " << release;
        EXPECT_TRUE(pristine(other->get<MaskFinger>())) << "release " << release;
        g.waitSeconds(kSignGone);
    }
    EXPECT_EQ(g.host->winTicks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, TwoScripts,
                         ::testing::Values(TwoScriptCase{"Level21", "Elephan", "Elephan", "10kg"},
                                           TwoScriptCase{"Level22", "cable", "cable", "odien"},
                                           TwoScriptCase{"Level26", "Road", "Road", "turtleBody"}),
                         twoScriptName);

}  // namespace
