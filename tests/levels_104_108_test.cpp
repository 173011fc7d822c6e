// Levels 104 to 108 (the open window, Snow White and the apple, the paints, the birthday
// candles, the empty torch) on the real main scene, through the real input path: what a
// release sends back and when the phone vibrates, the window's distance bound and its snap
// shut, a win decided by other nodes than the one let go, the flame held at a wick, and the
// torch's changed flag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "engine/platform/device.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using nlohmann::json;
using Levels104To108 = harness::LevelTest;

int vibrations(harness::LevelGame& g) { return g.rt.headlessDevice()->vibrations; }

// A level script's float scene value, found by the name the scene file uses.
float* sceneFloat(eng::Behaviour* script, const char* name) { return harness::sceneValue<float>(script, name); }

// ---- A dragged node that is sent back ----

struct SentBackCase {
    const char* level;
    const char* node;
    eng::Vec3 farSpot;     // in the play area, far from where it counts
    bool tapCrosses;       // a release where it lies glides "back" with a cross as well
    bool tapVibrates;
    bool farVibrates;
};
void PrintTo(const SentBackCase& c, std::ostream* os) { *os << c.level << " " << c.node; }

class SentBack : public harness::LevelTest, public ::testing::WithParamInterface<SentBackCase> {};

// Released far away: one cross where it was let go, and home over half a second. Released
// where it lies: per level, a cross, a vibration, or nothing.
TEST_P(SentBack, FarAwayItGlidesHomeWithACrossAndAtHomeAsTheLevelSays) {
    const SentBackCase c = GetParam();
    choose(c.level);
    eng::Node* n = find(c.node);
    const eng::Vec3 home = n->localPosition();

    int fails = host->failTicks(), buzz = vibrations(*this);
    tapOn(n);
    EXPECT_EQ(host->failTicks(), fails + (c.tapCrosses ? 1 : 0));
    EXPECT_EQ(vibrations(*this), buzz + (c.tapVibrates ? 1 : 0));
    waitSeconds(0.6);
    expectNear(n->localPosition(), home, "still home");

    fails = host->failTicks();
    buzz = vibrations(*this);
    drag(n->position(), c.farSpot);
    EXPECT_EQ(host->failTicks(), fails + 1);
    EXPECT_EQ(vibrations(*this), buzz + (c.farVibrates ? 1 : 0));
    expectNear(failSignAt(), c.farSpot, "the cross is where it was let go", 0.05f);
    waitSeconds(0.25);
    EXPECT_GT((n->localPosition() - home).length(), 0.05f) << "gliding, not jumping";
    waitSeconds(0.35);
    expectNear(n->localPosition(), home, "home after half a second");
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels104To108, SentBack,
    ::testing::Values(SentBackCase{"NewLevel104", "scarf", {-1.0f, 0.5f, 0}, false, true, true},
                      SentBackCase{"New_Level104", "kiss", {-0.9f, -0.3f, 0}, false, true, true},
                      SentBackCase{"Level105", "red", {1.5f, 1.0f, 0}, true, true, true},
                      SentBackCase{"Level108", "pinAll", {1.6f, 0.6f, 0}, false, false, false}),
    [](const auto& info) { return std::string(info.param.level); });

// ---- New level 104: the window's bound and its snap shut ----

TEST_F(Levels104To108, WindowExactlyTheBoundAwayIsSentBackJustInsideItSnapsShutAndWins) {
    choose("NewLevel104");
    eng::Node* pane = find("windows");
    eng::Node* target = find("posWinWd");
    const eng::Vec3 home = pane->localPosition();
    // Far from the origin the pane's world X moves in steps of a few 1e-5, so no spot lies
    // exactly 0.5 from the target: the bound is set to the distance of one that lies near it.
    auto gap = [&](float lx) {
        pane->setLocalPosition({lx, home.y, 0});
        return StaticFunction::GetDistanceByMagnitude(pane, target);
    };
    const float x = target->position().x - pane->parent()->position().x + 0.5f;
    float* dstCheck = sceneFloat(level->get<Level>(), "dstCheck");
    ASSERT_NE(dstCheck, nullptr);
    *dstCheck = gap(x);
    float inside = x;
    while (gap(inside) >= *dstCheck) inside = std::nextafter(inside, -1e9f);
    gap(x);

    const int fails = host->failTicks(), buzz = vibrations(*this);
    tapOn(pane);
    EXPECT_EQ(host->failTicks(), fails + 1) << "exactly the bound is not near enough";
    EXPECT_EQ(vibrations(*this), buzz + 1);
    waitSeconds(0.6);
    expectNear(pane->localPosition(), home, "slid back open");

    // A hair inside: shut at once, the tick half a second later, the warm face after another.
    gap(inside);
    tapOn(pane);
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(pane->position(), target->position(), "shut over the gap", 1e-3f);
    EXPECT_EQ(host->winTicks(), 0);
    waitSeconds(0.55);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), target->position(), "the tick is on the window", 1e-3f);
    EXPECT_TRUE(find("Faces0")->activeSelf());
    waitSeconds(0.55);
    EXPECT_FALSE(find("Faces0")->activeSelf());
    EXPECT_TRUE(find("Faces1")->activeSelf());
    waitSeconds(1.5);
    EXPECT_EQ(host->handOvers(), 1);

    // Shown again, it starts afresh: open, and cold.
    leaveCompletedLevel();
    choose("NewLevel104");
    expectNear(pane->localPosition(), home, "open again");
    EXPECT_TRUE(find("Faces0")->activeSelf());
    EXPECT_FALSE(find("Faces1")->activeSelf());
}

// ---- Snow White: the apple decides, whoever is let go ----

TEST_F(Levels104To108, WithTheAppleInTheWitchsHandAnyReleaseWinsAndTheAppleStaysThere) {
    choose("New_Level104");
    eng::Node* apple = find("apple");
    eng::Node* hand = find("posHand");
    apple->setPosition(hand->position() + eng::Vec3{0.5f, 0.3f, 0});
    const eng::Vec3 atHand = apple->localPosition();

    tapOn(find("alarmClock"));
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), hand->position(), "the tick is at the hand");
    waitSeconds(0.6);
    EXPECT_TRUE(find("fnBackTuyet")->activeSelf());
    EXPECT_TRUE(find("prince")->activeSelf());
    EXPECT_FALSE(find("backTuyet")->activeSelf());
    waitSeconds(1.2);
    EXPECT_EQ(host->handOvers(), 1);

    // The reset puts her back to sleep but leaves what was dragged where it lies.
    leaveCompletedLevel();
    choose("New_Level104");
    EXPECT_TRUE(find("backTuyet")->activeSelf());
    EXPECT_FALSE(find("prince")->activeSelf());
    expectNear(apple->localPosition(), atHand, "the apple stays in the hand");
}

// ---- Level 105: with blue and yellow together any paint let go wins ----

struct MixCase {
    const char* released;
    bool ticks;            // the right-answer sign shows
    int greenAt;           // index in Colors the green takes the place of; -1: stays put
};
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.released; }

class PaintMix : public harness::LevelTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(PaintMix, BlueAndYellowTogetherWinOnAnyReleaseTheTickOnlyForThePairItself) {
    const MixCase c = GetParam();
    choose("Level105");
    eng::Node* colours[] = {find("blue"), find("yellow"), find("red")};
    eng::Node* green = find("green");
    const eng::Vec3 greenHome = green->position();
    // The pair within the scene's 0.8, yet each paint pressed alone at its middle.
    colours[0]->setPosition(colours[1]->position() + eng::Vec3{0.7f, 0.2f, 0});
    eng::Node* released = find(c.released);
    const eng::Vec3 dropped = released->position();

    tapOn(released);
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_EQ(host->winTicks(), c.ticks ? 1 : 0);
    EXPECT_TRUE(green->activeSelf()) << "the green shows at once";
    for (eng::Node* col : colours) EXPECT_FALSE(col->activeSelf()) << col->name;
    expectNear(green->position(), c.greenAt < 0 ? greenHome : dropped, "where the green is");
    if (c.ticks) expectNear(winSignAt(), green->position(), "the tick is on the green");
    waitSeconds(1.6);
    EXPECT_EQ(host->handOvers(), 1);

    // Shown again: three paints at their places, no green.
    leaveCompletedLevel();
    choose("Level105");
    EXPECT_FALSE(green->activeSelf());
    for (eng::Node* col : colours) EXPECT_TRUE(col->activeSelf()) << col->name;
    EXPECT_GT(eng::distance(colours[0]->position(), colours[1]->position()), 1.5f) << "the pair is apart again";
}

INSTANTIATE_TEST_SUITE_P(Levels104To108, PaintMix,
    ::testing::Values(MixCase{"blue", true, 0}, MixCase{"yellow", true, 1}, MixCase{"red", false, -1}),
    [](const auto& info) { return std::string(info.param.released); });

// ---- Level 106: the flame held at a wick ----

class Candles : public harness::LevelTest {
protected:
    eng::Node* candle = nullptr;  // the burning one
    eng::Node* flame = nullptr;
    eng::Vec3 home{0, 0, 0};

    void SetUp() override {
        choose("Level106");
        candle = find("candleOn");
        flame = Get_Child_Obj::Get_Child(candle, "fireCandle");
        home = candle->localPosition();
    }
    eng::Node* wick(int i) { return Get_Child_Obj::Get_Child(find("candle" + std::to_string(i)), "fireCandle"); }
    eng::Node* look(int i, const char* which) { return Get_Child_Obj::Get_Child(find("candle" + std::to_string(i)), which); }

    // Takes hold of the candle where it stands and waits for it to tilt.
    void pickUp() {
        grabbedAt_ = candle->position();
        rt.scene.input.pointerDown(screenAt(grabbedAt_));
        rt.step();
        waitSeconds(0.6);
    }
    // Moves the held candle, in one frame, so its flame is at `wick`.
    void flameTo(eng::Node* w) {
        grabbedAt_ = grabbedAt_ + (w->position() - flame->position());
        rt.scene.input.pointerMove(screenAt(grabbedAt_));
        rt.step();
        EXPECT_LT(eng::distance(flame->position(), w->position()), 0.05f);
    }
    void letGo() {
        rt.scene.input.pointerUp(screenAt(grabbedAt_));
        rt.step();
    }

private:
    eng::Vec3 grabbedAt_{0, 0, 0};
};

TEST_F(Candles, AMomentAtAWickLightsItLettingGoSendsTheCandleHomeAndForgetsTheTime) {
    pickUp();
    EXPECT_NEAR(candle->localRotation(), -45, 1e-3f) << "tilted to light";
    flameTo(wick(1));
    waitSeconds(0.3);
    letGo();
    EXPECT_FALSE(look(1, "ON")->activeSelf()) << "0.3 s is not enough";

    waitSeconds(0.15);
    EXPECT_GT((candle->localPosition() - home).length(), 0.05f) << "gliding, not jumping";
    waitSeconds(0.2);
    expectNear(candle->localPosition(), home, "home after 0.3 s");
    waitSeconds(0.2);
    EXPECT_NEAR(candle->localRotation(), 0, 1e-3f) << "upright again";

    // The 0.3 s before do not count: another 0.3 s lights nothing, 0.3 s more do.
    pickUp();
    flameTo(wick(1));
    waitSeconds(0.3);
    EXPECT_FALSE(look(1, "ON")->activeSelf()) << "the time started again";
    waitSeconds(0.3);
    EXPECT_TRUE(look(1, "ON")->activeSelf());
    EXPECT_FALSE(look(1, "OFF")->activeSelf());
    EXPECT_FALSE(look(0, "ON")->activeSelf()) << "only the candle at the flame";
    EXPECT_FALSE(look(2, "ON")->activeSelf());
    EXPECT_EQ(host->winTicks(), 0);

    // Still held: the other two, and the last one lit wins.
    flameTo(wick(0));
    waitSeconds(0.6);
    EXPECT_TRUE(look(0, "ON")->activeSelf());
    EXPECT_EQ(host->winTicks(), 0);
    flameTo(wick(2));
    waitSeconds(0.55);
    EXPECT_TRUE(look(2, "ON")->activeSelf());
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), level->position(), "the tick is at the level");

    // Let go after the win, the candle still goes home.
    letGo();
    waitSeconds(0.6);
    expectNear(candle->localPosition(), home, "home after the win too");
    waitSeconds(1.0);
    EXPECT_EQ(host->handOvers(), 1);

    // Shown again: every candle out.
    leaveCompletedLevel();
    choose("Level106");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(look(i, "ON")->activeSelf()) << i;
        EXPECT_TRUE(look(i, "OFF")->activeSelf()) << i;
    }
}

// ---- Level 108: the torch's changed flag ----

TEST_F(Levels104To108, BatteriesInTheTorchWinOnlyWhileTheTorchsChangedFlagIsSet) {
    choose("Level108");
    eng::Node* pins = find("pinAll");
    eng::Node* slot = find("control");
    eng::Node* skin = find("skin");
    const eng::Vec3 home = pins->localPosition();
    EXPECT_TRUE(skin->transformChanged) << "set from its placing";

    skin->transformChanged = false;
    drag(pins->position(), slot->position());
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->failTicks(), 1);
    waitSeconds(0.6);
    expectNear(pins->localPosition(), home, "back beside the torch");

    skin->setLocalPosition(skin->localPosition());  // any write sets it
    drag(pins->position(), slot->position());
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), slot->position(), "the tick is at the slot");
    waitSeconds(0.6);
    EXPECT_FALSE(skin->activeSelf());
    EXPECT_FALSE(pins->activeSelf());
    EXPECT_TRUE(find("pinComplete")->activeSelf());
    waitSeconds(1.0);
    EXPECT_EQ(host->handOvers(), 1);
}

}  // namespace
