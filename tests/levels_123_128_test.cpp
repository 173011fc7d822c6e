// Levels 123 to 128 (the leaning scale, and the swinging-arrow levels: thief, fish, penalty
// kick, basket, monster) on the real main scene, through the real input path.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

// The level classes live in their own sources: the tests reach them through the nodes, the
// scene values and the player's taps.
namespace {

using harness::expectNear;

// ---- Level 123: the scale ----

class Level123Scale : public harness::LevelTest {
protected:
    void SetUp() override {
        level = choose("Level123");
        melon = find("WaterMelon");
        orange = find("Orange");
        scaleNode = find("Scale");
        balanced = find("ScaleBalance");
    }
    // Press on the fruit, carry it to `to`, let go there: the physics sees it on the way.
    void carry(eng::Node* fruit, eng::Vec3 to) {
        rt.scene.input.pointerDown(screenAt(fruit->position()));
        rt.step();
        for (int i = 1; i <= 10; ++i) {
            const float k = i / 10.0f;
            rt.scene.input.pointerMove(screenAt(fruit->position() * (1 - k) + to * k));
            rt.step();
        }
        rt.scene.input.pointerUp(screenAt(to));
        rt.step();
    }
    const eng::Vec3 counterLeft{-1.5f, -2.9f, 0}, counterRight{1.6f, -2.9f, 0};
    eng::Node* melon = nullptr;
    eng::Node* orange = nullptr;
    eng::Node* scaleNode = nullptr;
    eng::Node* balanced = nullptr;
};

TEST_F(Level123Scale, AReleaseWhileAnythingTouchesTheScaleDoesNothingTheFirstAfterTheLastContactWins) {
    const int wins = host->winTicks(), handOvers = host->handOvers();
    carry(orange, counterRight);
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), wins) << "the watermelon is still on its pan";

    // Off the pan but its edge still over the scale: still a contact.
    carry(melon, {-2.0f, -1.9f, 0});
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), wins) << "the watermelon still touches the scale";
    EXPECT_TRUE(scaleNode->activeSelf());

    carry(melon, counterLeft);
    EXPECT_EQ(host->winTicks(), wins + 1);
    EXPECT_NEAR(winSignAt().x, level->position().x, 1e-4f);
    EXPECT_NEAR(winSignAt().y, level->position().y, 1e-4f);
    waitSeconds(0.4);
    EXPECT_TRUE(scaleNode->activeSelf()) << "the scale swaps half a second after the win";
    waitSeconds(0.2);
    EXPECT_FALSE(scaleNode->activeSelf());
    EXPECT_FALSE(melon->activeSelf());
    EXPECT_FALSE(orange->activeSelf());
    EXPECT_TRUE(balanced->activeSelf());
    EXPECT_EQ(host->handOvers(), handOvers) << "the level waits its win delay";
    waitSeconds(1.2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

TEST_F(Level123Scale, AFruitCarriedBackOntoThePanCountsAgain) {
    const int wins = host->winTicks();
    carry(orange, counterRight);
    carry(orange, {2.0f, 0.4f, 0});
    carry(melon, counterLeft);
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), wins) << "the orange is back on its pan";
    carry(orange, counterRight);
    EXPECT_EQ(host->winTicks(), wins + 1);
}

// The help panel pauses the level and resets it while the scale stays on screen: the fruits
// go back on their pans, and the next release must not find an empty scale.
TEST_F(Level123Scale, AfterTheHelpPanelTheFruitsPutBackStillWeighOnTheScale) {
    const eng::Vec3 melonStart = melon->localPosition();
    carry(orange, counterRight);
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    ui->ShowHelpInfor(ui->currentLevel);
    waitSeconds(0.5);
    ui->CloseHelpInfor(ui->currentLevel);
    waitSeconds(0.5);
    EXPECT_EQ(melon->localPosition(), melonStart);
    EXPECT_NEAR(orange->position().y, 0.36f, 1e-4f) << "the orange is back on its pan";

    const int wins = host->winTicks(), handOvers = host->handOvers();
    tap({0, 3.0f, 0});
    carry(orange, counterRight);
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), wins) << "the watermelon still weighs on the scale";
    EXPECT_EQ(host->handOvers(), handOvers);
    carry(melon, counterLeft);
    EXPECT_EQ(host->winTicks(), wins + 1);
}

// Left after the win and chosen again: the scale leans under both fruits once more.
TEST_F(Level123Scale, ComingBackAfterAWinStartsOverWithBothFruitsOnTheScale) {
    carry(orange, counterRight);
    carry(melon, counterLeft);
    waitSeconds(2.5);
    leaveCompletedLevel();
    choose("Level123");
    EXPECT_TRUE(scaleNode->activeSelf());
    EXPECT_FALSE(balanced->activeSelf());
    EXPECT_TRUE(melon->activeSelf() && orange->activeSelf());
    const int wins = host->winTicks();
    carry(orange, counterRight);
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), wins) << "the watermelon, put back on its pan, counts again";
    carry(melon, counterLeft);
    EXPECT_EQ(host->winTicks(), wins + 1);
}

// ---- The swinging-arrow levels ----

enum class Miss { Pause, SecondOutcome };

struct MarkerCase {
    const char* level;
    Miss miss;
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.level; }
std::string markerName(const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.level; }

const MarkerCase kMarkerLevels[] = {
    {"Level124", Miss::Pause},
    {"Level125", Miss::Pause},
    {"Level126", Miss::SecondOutcome},
    {"Level127", Miss::Pause},
    {"Level128", Miss::SecondOutcome},
};

// A level script's float scene value, found by the name the scene file uses.
float* sceneFloat(eng::Behaviour* script, const char* name) { return harness::sceneValue<float>(script, name); }

// The marker's speed: "speedMove" in two of the levels, "moveSpeed" in the others.
float* markerSpeed(eng::Behaviour* script) {
    float* speed = sceneFloat(script, "speedMove");
    return speed ? speed : sceneFloat(script, "moveSpeed");
}

class MarkerLevels : public harness::LevelTest, public ::testing::WithParamInterface<MarkerCase> {
protected:
    void SetUp() override {
        level = choose(GetParam().level);
        script = level->get<Level>();
        marker = find("controll");
        left = find("Posleft");
        right = find("Posright");
        checkLeft = find("Checkleft");
        checkRight = find("Checkright");
        stop = find("StopButton");
        speed = markerSpeed(script);
        ASSERT_NE(speed, nullptr);
        ASSERT_GT(*speed, 0);
    }
    // The marker stands still at a local X of the track: at speed 0 the swing moves it no
    // further (it lands on an end only when already there).
    void standAt(float localX) {
        *speed = 0;
        eng::Vec3 p = marker->localPosition();
        p.x = localX;
        marker->setLocalPosition(p);
        rt.step();
        ASSERT_EQ(marker->localPosition().x, localX);
    }
    float x() const { return marker->position().x; }

    Level* script = nullptr;
    float* speed = nullptr;
    eng::Node* marker = nullptr;
    eng::Node* left = nullptr;
    eng::Node* right = nullptr;
    eng::Node* checkLeft = nullptr;
    eng::Node* checkRight = nullptr;
    eng::Node* stop = nullptr;
};

TEST_P(MarkerLevels, TheMarkerSwingsFromTheLeftEndToTheRightAndBack) {
    // Two frames have passed since the level came up.
    EXPECT_NEAR(x(), left->position().x, 2.5f * *speed / 90) << "it starts at the left end";
    EXPECT_GT(x(), left->position().x) << "heading right";
    const float perSweep = (right->position().x - left->position().x) / *speed;
    float last = x(), furthest = last;
    bool turned = false;
    for (int f = 0; f < static_cast<int>(perSweep * 90) + 20; ++f) {
        rt.step();
        furthest = std::max(furthest, x());
        if (x() < last) turned = true;
        last = x();
    }
    EXPECT_NEAR(furthest, right->position().x, 1e-5f) << "it lands on the right end exactly";
    EXPECT_TRUE(turned) << "and heads back left";
    EXPECT_EQ(host->handOvers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels124To128, MarkerLevels, ::testing::ValuesIn(kMarkerLevels), markerName);

// ---- The window's bounds ----

struct BoundCase {
    MarkerCase level;
    const char* bound;  // "Checkleft" or "Checkright"
    float nudge;        // local X off the bound: 0, or a hair outside the window
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.level.level << " " << c.bound << " " << c.nudge; }

class MarkerBounds : public harness::LevelTest, public ::testing::WithParamInterface<BoundCase> {};

// Exactly on either window node is a hit; a hair outside is not.
TEST_P(MarkerBounds, AMarkerExactlyOnAWindowNodeIsAHitAHairOutsideIsNot) {
    const BoundCase c = GetParam();
    choose(c.level.level);
    eng::Node* marker = find("controll");
    *markerSpeed(level->get<Level>()) = 0;
    eng::Vec3 p = marker->localPosition();
    p.x = find(c.bound)->localPosition().x + c.nudge;
    marker->setLocalPosition(p);
    rt.step();
    ASSERT_EQ(marker->localPosition().x, p.x) << "at speed 0 the marker stays put";
    const int wins = host->winTicks();
    tapOn(find("StopButton"));
    const bool hit = c.nudge == 0;
    if (hit || c.level.miss == Miss::SecondOutcome) {
        EXPECT_EQ(host->handOvers(), 1) << "handed over at once";
    } else {
        EXPECT_EQ(host->handOvers(), 0) << "a miss";
    }
    EXPECT_EQ(host->winTicks(), wins) << "no tick of its own";
    if (host->handOvers() == 1) {
        EXPECT_EQ(marker->localPosition(), find("Posleft")->localPosition()) << "reset as the shell hides it";
    }
}

std::vector<BoundCase> boundCases() {
    std::vector<BoundCase> out;
    for (const MarkerCase& m : kMarkerLevels) {
        out.push_back({m, "Checkleft", 0});
        out.push_back({m, "Checkright", 0});
        out.push_back({m, "Checkleft", -1e-3f});
        out.push_back({m, "Checkright", 1e-3f});
    }
    return out;
}
std::string boundName(const ::testing::TestParamInfo<BoundCase>& info) {
    const BoundCase& c = info.param;
    return std::string(c.level.level) + "_" + c.bound + (c.nudge == 0 ? "_exactly" : "_justOutside");
}
INSTANTIATE_TEST_SUITE_P(Levels124To128, MarkerBounds, ::testing::ValuesIn(boundCases()), boundName);

// ---- A miss that only pauses (levels 124, 125, 127) ----

class MarkerPause : public MarkerLevels {};

TEST_P(MarkerPause, AMissStopsTheMarkerForATenthOfASecondThenItMovesOnTheWayItWent) {
    for (bool headingLeft : {false, true}) {
        SCOPED_TRACE(headingLeft ? "heading left" : "heading right");
        // Heading right: just off the left end. Heading left: just back from the right end.
        float prev = x();
        for (int f = 0; f < 90 * 10; ++f) {
            rt.step();
            const bool goingLeft = x() < prev;
            prev = x();
            if (!headingLeft && x() > left->position().x + 0.1f && x() < checkLeft->position().x - 0.3f) break;
            if (headingLeft && goingLeft && x() < right->position().x - 0.1f && x() > checkRight->position().x + 0.3f)
                break;
        }
        // The release lands on the frame after the press: the marker still swings then.
        rt.scene.input.pointerDown(screenAt(stop->position()));
        rt.step();
        rt.scene.input.pointerUp(screenAt(stop->position()));
        rt.step();
        const float stoppedAt = x();
        waitSeconds(0.07);
        EXPECT_EQ(x(), stoppedAt) << "the marker rests";
        waitSeconds(0.1);
        if (headingLeft)
            EXPECT_LT(x(), stoppedAt);
        else
            EXPECT_GT(x(), stoppedAt);
        EXPECT_EQ(host->handOvers(), 0);
    }
}

// Misses in a row: each starts its own resume, and the marker moves on after the first.
TEST_P(MarkerPause, RepeatedMissesEachResumeTheMarker) {
    standAt(left->localPosition().x + 0.2f);
    *speed = 3;
    tapOn(stop);
    const float stoppedAt = x();
    waitSeconds(0.05);
    tapOn(stop);
    EXPECT_EQ(x(), stoppedAt);
    waitSeconds(0.08);
    EXPECT_GT(x(), stoppedAt) << "the first miss's resume came due";
    EXPECT_EQ(host->handOvers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels124125127, MarkerPause,
                         ::testing::Values(kMarkerLevels[0], kMarkerLevels[1], kMarkerLevels[3]), markerName);

// ---- Levels 126 and 128: the second outcome ----

// With no shell to hand over to, the level stays up and its outcome can be watched.
class Outcome : public harness::LevelTest {
protected:
    void TearDown() override { Mn_Main_UI::instance = ui_; }
    void withoutShell() {
        ui_ = Mn_Main_UI::instance;
        Mn_Main_UI::instance = nullptr;
    }
    // The level chosen, its marker held still: at speed 0 the swing moves it no further.
    void prepare(const std::string& levelClass) {
        choose(levelClass);
        *markerSpeed(level->get<Level>()) = 0;
    }
    // The marker put at a node's local X (plus `nudge`), then the button tapped.
    void stopAt(const char* at, float nudge = 0) {
        eng::Node* marker = find("controll");
        eng::Vec3 p = marker->localPosition();
        p.x = find(at)->localPosition().x + nudge;
        marker->setLocalPosition(p);
        rt.step();
        withoutShell();
        tapOn(find("StopButton"));
    }
    Mn_Main_UI* ui_ = nullptr;
};

TEST_F(Outcome, Level126AHitSendsTheBallIntoTheGoalAndTheKidLeansIntoTheKick) {
    prepare("Level126");
    stopAt("Checkright");
    waitSeconds(1.1);
    expectNear(find("ball")->localPosition(), find("goal")->localPosition());
    EXPECT_NEAR(find("kid")->rotation(), *sceneFloat(level->get<Level>(), "kidEndValue"), 1e-3f);
}

TEST_F(Outcome, Level126AReleaseOutsideTheWindowSendsTheBallWide) {
    prepare("Level126");
    stopAt("Posleft", 0.3f);
    waitSeconds(1.1);
    expectNear(find("ball")->localPosition(), find("outside_pos")->localPosition());
    EXPECT_NEAR(find("kid")->rotation(), *sceneFloat(level->get<Level>(), "kidEndValue"), 1e-3f);
}

TEST_F(Outcome, Level128AHitRunsOnlyTheSlayersStrike) {
    prepare("Level128");
    const eng::Vec3 monsterAt = find("monster")->localPosition();
    stopAt("Checkleft");
    waitSeconds(0.5);
    EXPECT_EQ(find("monster")->localPosition(), monsterAt) << "the monster does not move";
    waitSeconds(0.4);
    EXPECT_TRUE(find("monster")->activeSelf());
    waitSeconds(0.2);
    expectNear(find("slayer")->localPosition(), monsterAt);
    EXPECT_FALSE(find("monster")->activeSelf());
    EXPECT_TRUE(find("slayer")->activeSelf()) << "the slayer stays";
}

TEST_F(Outcome, Level128AMissBetweenTheEndsRunsOnlyTheMonstersStrike) {
    prepare("Level128");
    const eng::Vec3 slayerAt = find("slayer")->localPosition();
    const eng::Vec3 monsterStart = find("monster")->localPosition();
    stopAt("Posright", -0.1f);
    waitSeconds(0.5);
    EXPECT_NE(find("monster")->localPosition(), monsterStart);
    EXPECT_EQ(find("slayer")->localPosition(), slayerAt) << "the slayer does not move";
    waitSeconds(0.6);
    expectNear(find("monster")->localPosition(), slayerAt);
    EXPECT_FALSE(find("slayer")->activeSelf());
    EXPECT_TRUE(find("monster")->activeSelf());

    // Back through the shell: both stand at their places again, both shown.
    Mn_Main_UI::instance = ui_;
    choose("Level124");
    choose("Level128");
    EXPECT_TRUE(find("slayer")->activeSelf());
    EXPECT_TRUE(find("monster")->activeSelf());
    EXPECT_EQ(find("slayer")->localPosition(), slayerAt);
    EXPECT_EQ(find("monster")->localPosition(), monsterStart);
}

// Beyond the ends (only a test can put it there) a release does nothing at all.
TEST_F(Outcome, Levels126And128DoNothingForAMarkerBeyondTheEnds) {
    for (const char* cls : {"Level126", "Level128"}) {
        SCOPED_TRACE(cls);
        const bool kick = std::string(cls) == "Level126";
        prepare(cls);
        stopAt("Posright", 0.3f);
        Mn_Main_UI::instance = ui_;
        const int handOvers = host->handOvers();
        waitSeconds(1.1);
        EXPECT_EQ(host->handOvers(), handOvers);
        EXPECT_EQ(level, host->activeLevel()) << "the level is still up";
        for (const char* n : kick ? std::vector<const char*>{"ball", "kid"} : std::vector<const char*>{"slayer", "monster"}) {
            EXPECT_FALSE(rt.scene.tweens.isTweening(find(n))) << n;
            EXPECT_TRUE(find(n)->activeSelf()) << n;
        }
    }
}

}  // namespace
