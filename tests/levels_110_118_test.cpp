// Levels 110 to 118 (the sun and the ice cream, the deer, the shy cat, the two monkeys, the
// mouse and the cursor, the chef and the chicken) on the real main scene, through the real
// input path: what a release sends back, the scale bounds, holds that add up, the walk and
// jump buttons under physics, the cursor that follows, and the same play giving the same
// positions on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "game/ui/dialogs.h"
#include "game/ui/level_select.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using nlohmann::json;
using Levels110To118 = harness::LevelTest;

// ---- A dragged node that is sent back ----

struct SendBackCase {
    const char* level;
    const char* node;     // the draggable whose release is checked
    eng::Vec3 farSpot;    // in the play area, far from where it counts
    const char* setup;    // gesture steps first (JSON), or null
};
void PrintTo(const SendBackCase& c, std::ostream* os) { *os << c.level << " " << c.node; }

class SendBack : public harness::LevelTest, public ::testing::WithParamInterface<SendBackCase> {};

// Released where it started: nothing. Released far away: one cross at the node, and it
// glides home over half a second.
TEST_P(SendBack, AtHomeNothingHappensFarAwayItGlidesBackWithACross) {
    const SendBackCase c = GetParam();
    choose(c.level);
    if (c.setup) play(json::parse(c.setup));
    eng::Node* n = find(c.node);
    const eng::Vec3 home = n->localPosition();
    const int fails = host->failTicks();

    tapOn(n);
    waitSeconds(0.6);
    EXPECT_EQ(host->failTicks(), fails) << "a node at its place has nothing to go back from";
    EXPECT_FALSE(rt.scene.tweens.isTweening(n));
    expectNear(n->localPosition(), home, "still home");

    drag(n->position(), c.farSpot);
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), c.farSpot, "the cross is where it was let go", 0.05f);
    waitSeconds(0.25);
    EXPECT_GT((n->localPosition() - home).length(), 0.05f) << "gliding, not jumping";
    waitSeconds(0.35);
    expectNear(n->localPosition(), home, "home after half a second");
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels110To118, SendBack,
    ::testing::Values(SendBackCase{"Level110", "Sun", {-2.3f, 0.5f, 0}, nullptr},
                      SendBackCase{"Level114", "banana", {-2.4f, 1.2f, 0}, nullptr},
                      SendBackCase{"Level115", "textMoveMinion", {1.0f, -1.3f, 0}, nullptr}),
    [](const auto& info) { return std::string(info.param.level); });

// ---- Level 111: the deer scaled by dragging ----

TEST_F(Levels110To118, DeerScaleStaysWithinBoundsAndEveryShortReleaseCrossesAtTheTree) {
    eng::Node* level = choose("Level111");
    eng::Node* deer = find("deer");
    eng::Node* tree = find("Tree");
    const eng::Vec3 treeHome = tree->localPosition();
    const eng::Vec3 startScale = deer->localScale();
    ASSERT_LT(startScale.x, 0.5f);

    // Far down: never below 0.3; the release (still small) crosses at the tree.
    int fails = host->failTicks();
    // Scaling takes its starting point on the first held frame: drags of many frames.
    auto scaleDrag = [&](float dy) {
        const eng::Vec3 at = deer->get<eng::Collider>()->worldBounds().center();
        play(json{{{"drag", json::array({at.x, at.y})}, {"to", json::array({at.x, at.y + dy})}, {"seconds", 0.3}}});
    };
    scaleDrag(-3);
    EXPECT_FLOAT_EQ(deer->localScale().x, 0.3f);
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), tree->position(), "the cross is at the tree");

    // A tap anywhere while small: a cross at the tree, and the tree glides home even when
    // it has not moved (and when it has).
    waitSeconds(0.6);
    tree->setLocalPosition(treeHome + eng::Vec3{0.8f, 0, 0});
    fails = host->failTicks();
    tap({-2.5f, 1.5f, 0});
    EXPECT_EQ(host->failTicks(), fails + 1);
    waitSeconds(0.6);
    expectNear(tree->localPosition(), treeHome, "the tree is home");

    // Far up: never above 1.
    scaleDrag(4);
    EXPECT_FLOAT_EQ(deer->localScale().x, 1.0f);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), level->position(), "the tick is at the level");
    waitSeconds(0.6);
    EXPECT_FALSE(deer->activeSelf());
    EXPECT_TRUE(find("deereat")->activeSelf());
    EXPECT_FLOAT_EQ(find("deereat")->localScale().x, 1.0f) << "eats at the size it was grown to";
}

TEST_F(Levels110To118, DeerAtExactlyTheNeededScaleWinsAndTheNextDragStartsFresh) {
    choose("Level111");
    eng::Node* deer = find("deer");
    // A scaling drag, released: the next press does not jump by the gap between the two.
    const eng::Vec3 at = deer->get<eng::Collider>()->worldBounds().center();
    play(json{{{"drag", json::array({at.x, at.y})}, {"to", json::array({at.x, at.y + 0.2f})}, {"seconds", 0.3}}});
    const float grown = deer->localScale().x;
    EXPECT_GT(grown, 0.35f + 0.03f);
    EXPECT_LT(grown, 0.5f);
    const eng::Vec3 again = deer->get<eng::Collider>()->worldBounds().center() + eng::Vec3{0, -0.3f, 0};
    rt.scene.input.pointerDown(screenAt(again));
    rt.step();
    rt.step();
    EXPECT_FLOAT_EQ(deer->localScale().x, grown) << "a still finger does not scale";
    rt.scene.input.pointerUp(screenAt(again));
    rt.step();
    waitSeconds(0.6);
    EXPECT_EQ(host->winTicks(), 0);

    deer->setLocalScale({0.5f, 0.5f, 0.5f});
    tap({-2.5f, 1.5f, 0});
    EXPECT_EQ(host->winTicks(), 1) << "scale X exactly 0.5 is enough";
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), 1);
}

// ---- Level 112: holds on the cat add up ----

TEST_F(Levels110To118, CatHoldsAddUpOnlyOverTheCatAndStartAgainOnTheNextVisit) {
    choose("Level112");
    play(json::parse(R"([{"hold": "startCat", "seconds": 1.5}, {"hold": "Cushion", "seconds": 2},
                         {"hold": "startCat", "seconds": 1.3}, {"wait": 2}])"));
    EXPECT_EQ(host->winTicks(), 0) << "2.8 s on the cat";
    EXPECT_EQ(host->handOvers(), 0);
    EXPECT_TRUE(find("startCat")->activeSelf());
    EXPECT_TRUE(find("Calm2")->activeSelf()) << "two hearts: two seconds held";

    // Leaving resets the count: the same 2.8 s plus 0.3 s does not win on a fresh visit...
    play(json::parse(R"([{"press": "homeButton"}, {"wait": 0.5}])"));
    choose("Level112");
    play(json::parse(R"([{"hold": "startCat", "seconds": 0.3}, {"wait": 1}])"));
    EXPECT_EQ(host->winTicks(), 0) << "the count started again";
    EXPECT_FALSE(find("Calm1")->activeSelf());
    // ...but 3 s in all do.
    play(json::parse(R"([{"hold": "startCat", "seconds": 1.5}, {"hold": "startCat", "seconds": 1.3}])"));
    EXPECT_GE(host->winTicks(), 1);
    waitSeconds(0.6);
    EXPECT_FALSE(find("startCat")->activeSelf());
    EXPECT_TRUE(find("finishCat")->activeSelf());
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), 1) << "a win held over several frames hands over once";
}

// ---- The walk and jump buttons under physics ----

eng::Button* button(harness::LevelGame& g, const char* name) {
    eng::Node* n = g.find(name);
    return n ? n->get<eng::Button>() : nullptr;
}

TEST_F(Levels110To118, MinionWalksWhileHeldGlidesHomePastItsBoundsAndJumpsOnlyFromTheGround) {
    choose("Level114");
    eng::Node* minion = find("minion");
    auto* rb = minion->get<eng::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    waitSeconds(0.5);  // landed
    const eng::Vec3 home = minion->localPosition();

    // Held, it keeps walking: about moveSpeed (2.5) per second.
    play(json::parse(R"([{"hold": "ButtonLeft", "seconds": 0.4}])"));
    const float walked = home.x - minion->localPosition().x;
    EXPECT_NEAR(walked, 2.5f * 0.4f, 0.1f);
    // A tap: one step of moveSpeed x frame time.
    const float before = minion->localPosition().x;
    play(json::parse(R"([{"tap": "ButtonLeft"}])"));
    EXPECT_NEAR(before - minion->localPosition().x, 2.5f / 90, 1e-4f);

    // At or below 0.1: one more step, then home over half a second.
    minion->setLocalPosition({0.05f, home.y, 0});
    rt.step();
    play(json::parse(R"([{"tap": "ButtonLeft"}])"));
    EXPECT_TRUE(rt.scene.tweens.isTweening(minion));
    waitSeconds(0.55);
    EXPECT_NEAR(minion->localPosition().x, home.x, 0.02f);
    // At or past 3 the other way: the same glide.
    minion->setLocalPosition({2.99f, home.y, 0});
    rt.step();
    play(json::parse(R"([{"tap": "ButtonRight"}])"));
    EXPECT_TRUE(rt.scene.tweens.isTweening(minion));
    waitSeconds(0.55);
    EXPECT_NEAR(minion->localPosition().x, home.x, 0.02f);

    // A jump from the ground, then a second click in the air that does nothing.
    waitSeconds(0.5);
    button(*this, "ButtonJump")->click();
    EXPECT_FLOAT_EQ(rb->velocity.y, 5);
    EXPECT_FLOAT_EQ(rb->velocity.x, 0);
    waitSeconds(0.2);
    const float rising = rb->velocity.y;
    ASSERT_LT(rising, 5);
    button(*this, "ButtonJump")->click();
    EXPECT_FLOAT_EQ(rb->velocity.y, rising) << "no second jump in the air";
    waitSeconds(1.5);
    EXPECT_NEAR(minion->localPosition().y, home.y, 0.05f) << "landed";
    button(*this, "ButtonJump")->click();
    EXPECT_FLOAT_EQ(rb->velocity.y, 5) << "landing on the ground allows the next jump";
}

TEST_F(Levels110To118, Minion115StepThatReaches3Point8IsHomeAtOnce) {
    choose("Level115");
    play(json::parse(R"([{"drag": "textMoveMinion", "to": "posTrue"}, {"expect": "active:buttonControl", "within": 1}])"));
    eng::Node* minion = find("minion");
    waitSeconds(0.3);
    const eng::Vec3 home = minion->localPosition();
    // Towards -X there is no bound in code (the crate stops him here).
    play(json::parse(R"([{"hold": "ButtonLeft", "seconds": 0.1}])"));
    EXPECT_LT(minion->localPosition().x, home.x - 0.1f);
    EXPECT_FALSE(rt.scene.tweens.isTweening(minion));

    minion->setLocalPosition({3.8f - 3.0f / 90 / 2, home.y, 0});
    rt.step();
    button(*this, "ButtonRight")->click();
    EXPECT_FALSE(rt.scene.tweens.isTweening(minion));
    expectNear(minion->localPosition(), {2.2f, -2.3f, 0}, "at its start, as the scene placed it, at once");
    EXPECT_EQ(host->winTicks(), 0);
}

// The same script on two fresh games gives the same minion, frame by frame: fixed steps,
// the same in the window as headless.
// One game at a time: the game's singletons belong to the scene that claimed them first.
TEST(Levels110To118Physics, PlayIsTheSameOnEveryRunAndStepsAsTheWindowDoes) {
    {
        harness::LevelGame g;
        EXPECT_DOUBLE_EQ(g.rt.scene.time.fixedStep, 1.0 / g.rt.scene.time.targetFrameRate)
            << "a window steps 1 / targetFrameRate; headless and scripts step fixedStep";
        EXPECT_DOUBLE_EQ(g.rt.options().fixedStep, g.rt.scene.time.fixedStep);
    }

    auto run = [] {
        harness::LevelGame g;
        g.choose("Level115");
        g.play(json::parse(R"([{"drag": "textMoveMinion", "to": "posTrue"}, {"wait": 0.6},
                               {"hold": "ButtonLeft", "seconds": 0.3}, {"tap": "ButtonJump"}])"));
        eng::Node* minion = g.find("minion");
        std::vector<eng::Vec3> path;
        for (int i = 0; i < 60; ++i) {
            if (i % 3 == 0) g.play(json::parse(R"([{"tap": "ButtonLeft"}])"));
            g.rt.step();
            path.push_back(minion->position());
        }
        return path;
    };
    const std::vector<eng::Vec3> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    float top = a.front().y;
    for (const eng::Vec3& p : a) top = std::max(top, p.y);
    EXPECT_GT(top, a.front().y + 0.3f) << "in the air after the jump";
    EXPECT_LT(a.back().x, a.front().x - 0.2f) << "walked while in the air";
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << "frame " << i;
        EXPECT_EQ(a[i].y, b[i].y) << "frame " << i;
    }
}

// ---- Level 116: the cursor follows the mouse; only the click wins ----

TEST_F(Levels110To118, CursorFollowsOnlyAMovedMouseAndOnlyTheClickWins) {
    choose("Level116");
    eng::Node* mouse = find("Mouse");
    eng::Node* cursor = find("ConTro");
    eng::Node* next = find("NextButton");
    eng::Node* click = find("PointMouse");
    const eng::Vec3 cursorHome = cursor->localPosition();

    // A nudge under 0.3: the cursor stays.
    drag(mouse->position(), mouse->position() + eng::Vec3{0.2f, 0, 0});
    waitSeconds(0.5);
    expectNear(cursor->localPosition(), cursorHome, "a nudge moves nothing");
    EXPECT_FALSE(click->activeSelf());

    // Further: it follows to the mouse plus its offset, and stops there.
    drag(mouse->position(), mouse->position() + eng::Vec3{1.0f, 0, 0});
    waitSeconds(1.0);
    const eng::Vec3 want = mouse->localPosition() + eng::Vec3{-0.5f, 4.3f, 0};
    EXPECT_LE((cursor->localPosition() - want).length(), 0.04f + 1e-3f);

    // Releasing the mouse shows the click only with the cursor on NEXT.
    cursor->setPosition(next->position());
    tapOn(mouse);
    EXPECT_TRUE(click->activeSelf());
    cursor->setPosition(next->position() + eng::Vec3{-2, 0, 0});
    tapOn(mouse);
    EXPECT_FALSE(click->activeSelf());
    waitSeconds(2.5);
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);

    // The click wins wherever the cursor is (and is hidden by that same release).
    click->setActive(true);
    tapOn(click);
    EXPECT_EQ(host->winTicks(), 1);
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), 1);
}

// ---- Level 118: any release of the chef, half a second later ----

TEST_F(Levels110To118, ChefTapCompletesAfterHalfASecondWithoutATick) {
    choose("Level118");
    tapOn(find("targetToChase"));
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), 0) << "the chicken is not the answer";
    tapOn(find("player"));
    waitSeconds(0.4);
    EXPECT_EQ(host->handOvers(), 0);
    waitSeconds(0.2);
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->winTicks(), 0);
}

}  // namespace

namespace {

// The last level's win hides the bottom bar, and the chef's reset, as written, leaves the bars
// alone: closing the end-game dialog must bring the bar back for it.
TEST_F(Levels110To118, ChefLevelComesBackWithItsBottomBar) {
    choose("Level118");
    ASSERT_NE(ChooseLevel::Instance.get(), nullptr);
    ASSERT_NE(Mn_Main_UI::instance->endGameDialog, nullptr);
    ChooseLevel::Instance->HideBottomContent();
    Mn_Main_UI::instance->endGameDialog->ShowDialog();
    Mn_Main_UI::instance->endGameDialog->HideDialog();
    rt.runFrames(2);
    choose("Level118");
    EXPECT_NE(live("homeButton"), nullptr) << "a level played without its home button";
}

}  // namespace
