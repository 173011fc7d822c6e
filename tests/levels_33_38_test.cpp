// Levels 33 to 38 on the real main scene, driven through the real input path: the share each
// one stroke needs, what a failed stroke puts back, strokes that add up in level 38, a release
// after level 35's won state emptied the money box, and resets while the won state still moves.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using harness::eraseTo;

using harness::erasedCount;
using harness::eraseExactly;
using harness::pixelsFor;
using harness::pristine;
using Game = harness::LevelGame;

// Below the question card, where none of these levels has a collider or an erasable sprite.
const eng::Vec3 kEmptySpot{3.5f, 2.7f, 0};

// ---- One stroke must reach the share; a short one gives back what the level restores ----

struct OneStrokeCase {
    const char* level;
    const char* sprite;             // the sprite whose erased share decides
    float percent;                  // the share it needs
    bool failTick;                  // a short stroke shows a cross (at the level node)
    std::vector<const char*> also;  // further sprites a short stroke restores
};

std::ostream& operator<<(std::ostream& os, const OneStrokeCase& c) {
    return os << c.level << " " << c.sprite << " " << c.percent << "%";
}

class OneStroke : public ::testing::TestWithParam<OneStrokeCase> {};

TEST_P(OneStroke, OnePixelShortIsWrongAndTheShareWinsAtTheLevelNode) {
    const OneStrokeCase& c = GetParam();
    Game g;
    eng::Node* level = g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    MaskFinger* m = g.mask(c.sprite);
    ASSERT_TRUE(level && sprite && m);
    // The first press on the sprite makes it the node later releases name; it fails.
    g.tapOn(sprite);
    g.waitSeconds(0.5);
    ASSERT_TRUE(pristine(m));

    std::vector<MaskFinger*> others;
    for (const char* name : c.also) {
        others.push_back(g.mask(name));
        ASSERT_NE(others.back(), nullptr);
        harness::eraseShare(g.find(name), 0.5);
    }
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;
    eraseTo(m, pixelsFor(m, c.percent) - 1);
    g.tap(kEmptySpot);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + (c.failTick ? 1 : 0));
    if (c.failTick) expectNear(Game::failSignAt(), level->position(), "the cross");
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins);
    EXPECT_TRUE(pristine(m)) << "a short stroke gives the sprite back";
    for (size_t i = 0; i < others.size(); ++i) EXPECT_TRUE(pristine(others[i])) << c.also[i];
    g.waitSeconds(0.5);

    const int handOvers = Mn_Main_UI::handOverCount;
    eraseTo(m, pixelsFor(m, c.percent));
    g.tap(kEmptySpot);
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    expectNear(Game::winSignAt(), level->position(), "the tick");
    EXPECT_TRUE(sprite->activeInHierarchy()) << "the won state waits half a second";
    g.waitSeconds(0.55);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    auto* script = level->get<Level>();
    ASSERT_NE(script, nullptr);
    g.waitSeconds(script->timeToGoNextLevel);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, OneStroke,
    ::testing::Values(OneStrokeCase{"Level33", "iceMountain", 85, true, {"Titanic"}},
                      OneStrokeCase{"Level34", "Time", 80, true, {"scaredPerson"}},
                      OneStrokeCase{"Level35", "BoxMoney", 85, true, {"BoxSocks", "BoxWeb", "BoxMouse"}},
                      OneStrokeCase{"Level36", "balloon", 70, true, {}},
                      OneStrokeCase{"Level37", "blindFold", 85, false, {"zZZ", "nuocMui", "chan"}}),
    [](const ::testing::TestParamInfo<OneStrokeCase>& info) { return std::string(info.param.level); });

// ---- Level 35: four box scripts check every release; one cross, every box back ----

TEST(Level35Boxes, AWrongBoxChecksOncePerScriptButShowsOneCross) {
    Game g;
    eng::Node* level = g.choose("Level35");
    eng::Node* web = g.find("BoxWeb");
    ASSERT_TRUE(level && web);
    const int fails = Mn_Tick_Sign::failTicksShown;
    // A player who opens the box with the spider web, in one real stroke.
    g.play(nlohmann::json::parse(R"([{"scrub": "BoxWeb", "cover": 1}])"));
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1) << "four checks, one cross";
    for (const char* box : {"BoxSocks", "BoxWeb", "BoxMouse", "BoxMoney"}) EXPECT_TRUE(pristine(g.mask(box))) << box;
    const int handOvers = Mn_Main_UI::handOverCount;
    g.waitSeconds(3);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
    EXPECT_EQ(g.host->activeLevel(), level) << "still playing";
}

// ---- Level 35: once the money box is cleared nothing of it counts as erased ----

TEST(Level35Boxes, AReleaseAfterTheClearIsAWrongAttemptAndTheLevelCompletesOnce) {
    Game g;
    eng::Node* level = g.choose("Level35");
    eng::Node* money = g.find("BoxMoney");
    MaskFinger* m = g.mask("BoxMoney");
    ASSERT_TRUE(level && money && m);
    g.tapOn(money);
    g.waitSeconds(0.5);

    const int handOvers = Mn_Main_UI::handOverCount;
    const int wins = Mn_Tick_Sign::winTicksShown;
    eraseTo(m, pixelsFor(m, 85));
    g.tap(kEmptySpot);
    ASSERT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1);
    g.waitSeconds(0.55);
    ASSERT_FALSE(m->HavePixelColor()) << "the won state clears the box";
    EXPECT_EQ(erasedCount(m), 0) << "a clear leaves no erased pixel behind";
    EXPECT_FALSE(Mn_CheckTexture::CheckTexture_Removed(money, 85));

    // The player's taps while the level waits are not checked again: one win, one check.
    const int fails = Mn_Tick_Sign::failTicksShown;
    g.tapOn(money);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails);
    EXPECT_FALSE(m->HavePixelColor());

    // The check on the cleared box, asked for as a release asks its box's script, is a wrong
    // attempt: a cross, and the boxes back while the level waits to complete.
    auto* boxScript = money->get<CheckClick>();
    ASSERT_NE(boxScript, nullptr);
    boxScript->HandleEndClick(money);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails + 1);
    expectNear(Game::failSignAt(), level->position(), "the cross");
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins + 1) << "no second win";
    EXPECT_TRUE(pristine(m));
    for (const char* box : {"BoxSocks", "BoxWeb", "BoxMouse"}) EXPECT_TRUE(pristine(g.mask(box))) << box;
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);

    g.waitSeconds(level->get<Level>()->timeToGoNextLevel);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
    g.waitSeconds(2);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1) << "the level completes once";
}

// ---- Level 38: strokes add up; the one that reaches 85 % hands over at once ----

TEST(Level38Bulb, StrokesAddUpAndTheOneThatReachesTheShareHandsOverWithNoTick) {
    Game g;
    eng::Node* level = g.choose("Level38");
    eng::Node* bulb = g.find("bongden");
    MaskFinger* m = g.mask("bongden");
    ASSERT_TRUE(level && bulb && m);
    const int need = pixelsFor(m, 85);
    const int fails = Mn_Tick_Sign::failTicksShown;
    const int wins = Mn_Tick_Sign::winTicksShown;
    const int handOvers = Mn_Main_UI::handOverCount;

    for (int total : {need / 3, 2 * need / 3, need - 1}) {
        SCOPED_TRACE(total);
        eraseTo(m, total);
        g.tap(kEmptySpot);
        EXPECT_EQ(erasedCount(m), total) << "nothing comes back between strokes";
        EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers);
        g.waitSeconds(0.5);
    }
    eraseTo(m, need);
    g.tap(kEmptySpot);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1) << "handed over on that release";
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins) << "no tick";
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, fails) << "no cross, ever";
    // The shell hid the level in the same call, so its reset has run already.
    EXPECT_TRUE(bulb->activeSelf());
    EXPECT_TRUE(pristine(m));
    g.waitSeconds(3);
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers + 1);
}

// ---- Leaving a level while its won state still moves a node puts the node back ----

struct MovingCase {
    const char* level;
    const char* sprite;  // rubbed away to win
    const char* moving;  // the node the won state moves
    double after;        // seconds after the win when it is still moving
};

std::ostream& operator<<(std::ostream& os, const MovingCase& c) { return os << c.level << " " << c.moving; }

class LeftWhileMoving : public ::testing::TestWithParam<MovingCase> {};

TEST_P(LeftWhileMoving, TheNodeStopsAtItsRecordedPlaceAndStaysThere) {
    const MovingCase& c = GetParam();
    Game g;
    eng::Node* level = g.choose(c.level);
    eng::Node* moving = g.find(c.moving);
    eng::Node* sprite = g.find(c.sprite);
    ASSERT_TRUE(level && moving && sprite);
    const eng::Vec3 start = moving->localPosition();
    g.rubTo(sprite, 1.0);
    g.waitSeconds(c.after);
    ASSERT_TRUE(g.rt.scene.tweens.isTweening(moving)) << "still on its way";
    ASSERT_GT(std::abs(moving->localPosition().x - start.x) + std::abs(moving->localPosition().y - start.y), 0.05f);

    const int handOvers = Mn_Main_UI::handOverCount;
    g.choose("Level34");  // the player picks another level mid-way
    expectNear(moving->localPosition(), start, "put back at once");
    EXPECT_FALSE(g.rt.scene.tweens.isTweening(moving));
    g.waitSeconds(3);
    expectNear(moving->localPosition(), start, "and nothing moves it later");
    EXPECT_EQ(Mn_Main_UI::handOverCount, handOvers) << "the left level does not complete";

    g.choose(c.level);
    expectNear(moving->localPosition(), start, "where the next visit finds it");
    EXPECT_TRUE(moving->activeInHierarchy());
    EXPECT_TRUE(sprite->activeInHierarchy());
    EXPECT_TRUE(pristine(sprite->get<MaskFinger>())) << "the rubbed sprite is whole again";
}

INSTANTIATE_TEST_SUITE_P(Levels, LeftWhileMoving,
                         ::testing::Values(MovingCase{"Level33", "iceMountain", "Titanic", 1.5},
                                           MovingCase{"Level36", "balloon", "fish", 0.7}),
                         [](const ::testing::TestParamInfo<MovingCase>& info) {
                             return std::string(info.param.level) + "_" + info.param.moving;
                         });

}  // namespace
