// The new-series levels (the hamburger, the popcorn, the ball, the race start) on the real
// main scene, through the real input path: the drop distance that wins, what a miss sends
// back, a win from any release, a reset that stops the won bounce, and the two-finger hold.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "engine/platform/device.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using nlohmann::json;

// ---- A drop measured against disCheck ----

struct DropCase {
    const char* level;
    const char* dragged;   // the node the player carries
    const char* target;    // what its distance is measured to
    float disCheck;        // as the scene sets it
};
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.level; }

class DropDistance : public harness::LevelTest, public ::testing::WithParamInterface<DropCase> {
protected:
    // Press on the node, move it, put it exactly where wanted while the finger is down, release.
    void dropAt(eng::Node* n, eng::Vec3 world) {
        const eng::Vec2 from = screenAt(n->position());
        rt.scene.input.pointerDown(from);
        rt.step();
        rt.scene.input.pointerMove(from + eng::Vec2{30, 0});
        rt.step();
        n->setPosition(world);
        rt.scene.input.pointerUp(from + eng::Vec2{30, 0});
        rt.step();
    }
    // The spot `d` to the right of the target, nudged in until the game's own distance
    // measure gives no more than `d`.
    eng::Vec3 spotAt(eng::Node* n, eng::Node* target, float d) {
        eng::Vec3 p = target->position() + eng::Vec3{d, 0, n->position().z - target->position().z};
        for (int i = 0; i < 64; ++i) {
            n->setPosition(p);
            if (StaticFunction::GetDistanceByMagnitude(n, target) <= d) break;
            p.x = std::nextafter(p.x, target->position().x);
        }
        return p;
    }
};

// Just beyond disCheck: a cross at the node, a vibration, and it glides home. Exactly at
// disCheck: won.
TEST_P(DropDistance, JustBeyondGoesBackWithACrossExactlyAtWins) {
    const DropCase c = GetParam();
    choose(c.level);
    eng::Node* n = find(c.dragged);
    eng::Node* target = find(c.target);
    const eng::Vec3 home = n->localPosition();
    const int fails = host->failTicks();
    const int buzzes = rt.headlessDevice()->vibrations;

    dropAt(n, target->position() + eng::Vec3{c.disCheck + 0.05f, 0, 0});
    EXPECT_EQ(host->failTicks(), fails + 1);
    EXPECT_EQ(rt.headlessDevice()->vibrations, buzzes + 1) << "a miss vibrates";
    expectNear(harness::LevelGame::failSignAt(), target->position() + eng::Vec3{c.disCheck + 0.05f, 0, 0},
               "the cross is at the dropped node", 0.02f);
    waitSeconds(0.7);
    expectNear(n->localPosition(), home, "sent back");
    EXPECT_FALSE(level->get<Level>()->HasWon());

    const eng::Vec3 edge = spotAt(n, target, c.disCheck);
    n->setLocalPosition(home);
    dropAt(n, edge);
    EXPECT_TRUE(level->get<Level>()->HasWon()) << "a drop at exactly disCheck wins";
    EXPECT_EQ(host->failTicks(), fails + 1);
}

INSTANTIATE_TEST_SUITE_P(NewLevels, DropDistance,
                         ::testing::Values(DropCase{"NewLevel59", "hamburger", "posEnd", 0.9f},
                                           DropCase{"NewLevel65", "popCorn", "bapRoi", 1.3f},
                                           DropCase{"NewLevel68", "dot", "posEnd", 1.0f}),
                         [](const auto& info) { return std::string(info.param.level); });

using NewLevels = harness::LevelTest;

// The popcorn already on the path: moving the bench, or a tap on nothing, wins all the same.
TEST_F(NewLevels, Level65AnyReleaseWinsOnceThePopcornIsDown) {
    for (const char* what : {"bench", "nothing"}) {
        SCOPED_TRACE(what);
        choose("NewLevel65");
        find("popCorn")->setPosition(find("bapRoi")->position());
        if (std::string(what) == "bench")
            drag(find("bench")->position(), find("bench")->position() + eng::Vec3{0.5f, 0.8f, 0});
        else
            tap({2.6f, 0.8f, 0});  // the sky: no collider there
        EXPECT_TRUE(level->get<Level>()->HasWon());
        waitSeconds(0.6);
        EXPECT_NE(live("pinkBird"), nullptr) << "the flamingo comes";
        EXPECT_EQ(live("popCorn"), nullptr);
        waitSeconds(2.5);
        leaveCompletedLevel();
    }
}

// Leaving in the middle of the won bounce: on the next visit the ball is back in the tree
// and still.
TEST_F(NewLevels, Level68ResetStopsTheBounce) {
    choose("NewLevel68");
    eng::Node* dot = find("dot");
    const eng::Vec3 start = dot->localPosition();
    play(json::parse(R"([{"drag": "dot", "to": "posEnd", "seconds": 0.4}, {"expect": "win-tick", "within": 0.3}])"));
    waitSeconds(1.3);
    ASSERT_TRUE(rt.scene.tweens.isTweening(dot)) << "the won ball bounces";
    waitSeconds(2.0);
    leaveCompletedLevel();

    choose("NewLevel68");
    EXPECT_FALSE(rt.scene.tweens.isTweening(dot));
    expectNear(dot->localPosition(), start, "back in the tree");
    EXPECT_NE(live("faceSad"), nullptr);
    EXPECT_EQ(live("faceHappy"), nullptr);
    waitSeconds(1.0);
    expectNear(dot->localPosition(), start, "and it stays there");
}

// ---- Two fingers on the race cars ----

// Fingers as touches: where each is put down (world), in order; -1 lifts the finger given.
struct FingerCase {
    const char* name;
    std::vector<std::vector<eng::Vec3>> phases;  // touches held during each phase
    double secondsEach;
    bool wins;
};
void PrintTo(const FingerCase& c, std::ostream* os) { *os << c.name; }

class TwoFingers : public harness::LevelTest, public ::testing::WithParamInterface<FingerCase> {};

const eng::Vec3 kCarLeft{-0.5f, -0.4f, 0};
const eng::Vec3 kCarRight{-0.5f, -2.2f, 0};
const eng::Vec3 kGrass{2.4f, -3.8f, 0};

TEST_P(TwoFingers, OnlyTwoFingersBothOnACarWin) {
    const FingerCase c = GetParam();
    choose("NewLevel89");
    eng::Input& in = rt.scene.input;
    int held = 0;
    for (const auto& phase : c.phases) {
        for (int id = 1; id <= held; ++id) in.touchUp(id, screenAt(phase.empty() ? kGrass : phase[0]));
        rt.step();
        held = static_cast<int>(phase.size());
        for (int id = 1; id <= held; ++id) in.touchDown(id, screenAt(phase[id - 1]));
        waitSeconds(c.secondsEach);
    }
    for (int id = 1; id <= held; ++id) in.touchUp(id, screenAt(kGrass));
    rt.step();
    EXPECT_EQ(level->get<Level>()->HasWon(), c.wins);
    if (!c.wins) {
        waitSeconds(2.0);
        EXPECT_NE(live("StartLights"), nullptr);
        EXPECT_EQ(live("FinishLights"), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NewLevel89, TwoFingers,
    ::testing::Values(FingerCase{"BothOnTheCars", {{kCarLeft, kCarRight}}, 1.6, true},
                      FingerCase{"OneFinger", {{kCarLeft}}, 4.0, false},
                      FingerCase{"ThreeFingers", {{kCarLeft, kCarRight, kCarLeft}}, 4.0, false},
                      FingerCase{"OneOnTheGrass", {{kCarLeft, kGrass}}, 4.0, false},
                      FingerCase{"LiftedHalfWayStartsAgain", {{kCarLeft, kCarRight}, {kCarLeft}, {kCarLeft, kCarRight}}, 1.0,
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
