// Hard levels 54, 58, 59 and 60 and new level 54 (the piggy bank, the egg, the ants on the
// leaf, the giraffe and the fridge, the boxing match) on the real main scene, through the real
// input path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using HardLevels54To60 = harness::LevelTest;

// Reads the Level component straight from the level node, so a win can be checked right after an
// input, without waiting for a sign. The node must carry that component: the pointer isn't tested.
bool won(eng::Node* level) { return level->get<Level>()->HasWon(); }

// ---- Hard level 54: three releases in a row on the piggy bank ----

struct TapCase {
    // Becomes the last part of the test's name, so it must be unique and hold just letters and
    // digits.
    const char* name;
    // Node names in tapping order, each looked up just before its tap.
    std::vector<const char*> taps;
    bool wins;
};
// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of its
// raw bytes.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

// LevelTest is already a test fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class HardLevel54Taps : public harness::LevelTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(HardLevel54Taps, OnlyThreeInARowOnThePigWinAndNothingShowsACross) {
    const TapCase& c = GetParam();
    choose("HardLevel54");
    for (const char* n : c.taps) {
        tapOn(find(n));
        waitSeconds(0.1);
    }
    EXPECT_EQ(won(level), c.wins);
    // The win is known at once, but the pictures change later, so they get another 0.6 s before
    // both are compared. A losing case must still show the untouched pig after the same wait.
    waitSeconds(0.6);
    EXPECT_EQ(find("finishPig")->activeSelf(), c.wins);
    EXPECT_EQ(find("Start_Pig")->activeSelf(), !c.wins);
    EXPECT_EQ(host->failTicks(), 0) << "a tap elsewhere only starts the count again";
}

// The second case counts 1, 2, 0, 1, 2: four taps on the pig and still no win, because the card
// broke the run. The third counts 1, 2, 0, 1, 2, 3 and wins on its last tap.
INSTANTIATE_TEST_SUITE_P(
    HardLevel54, HardLevel54Taps,
    ::testing::Values(TapCase{"ThreeInARow", {"Start_Pig", "Start_Pig", "Start_Pig"}, true},
                      TapCase{"TwoThenTheCardThenTwo", {"Start_Pig", "Start_Pig", "ATMCard", "Start_Pig", "Start_Pig"}, false},
                      TapCase{"TwoThenTheBagThenThree", {"Start_Pig", "Start_Pig", "bag", "Start_Pig", "Start_Pig", "Start_Pig"}, true},
                      TapCase{"OnlyTheCardAndTheBag", {"ATMCard", "bag", "ATMCard"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two taps are left standing on the first visit. If that count survived the change of level, the
// first tap of the second visit would be the third and win too early.
TEST_F(HardLevels54To60, HardLevel54CountStartsAgainOnANewVisit) {
    choose("HardLevel54");
    tapOn(find("Start_Pig"));
    tapOn(find("Start_Pig"));
    choose("HardLevel58");
    choose("HardLevel54");
    tapOn(find("Start_Pig"));
    EXPECT_FALSE(won(level));
    tapOn(find("Start_Pig"));
    EXPECT_FALSE(won(level));
    tapOn(find("Start_Pig"));
    EXPECT_TRUE(won(level));
}

// ---- Hard level 58: presses on the egg ----

TEST_F(HardLevels54To60, HardLevel58TheSecondPressOnTheEggWinsAtThePress) {
    choose("HardLevel58");
    const eng::Vec2 egg = screenAt(find("main")->position());
    tapOn(find("main"));
    EXPECT_FALSE(won(level));
    // The press is sent by hand and the release held back until line after line of checks is done;
    // tapOn sends both, so it couldn't tell a win on the press from one on the release.
    rt.scene.input.pointerDown(egg);
    rt.step();
    EXPECT_TRUE(won(level)) << "won on the press, before any release";
    EXPECT_GE(host->winTicks(), 1);
    expectNear(winSignAt(), find("main")->position());
    rt.scene.input.pointerUp(egg);
    rt.step();
    waitSeconds(0.6);
    EXPECT_TRUE(find("breakEgg")->activeSelf());
    EXPECT_FALSE(find("main")->activeSelf());
}

// The count on the egg runs 1, back to 0 at the hammer, then 1 and 2. Without the reset the first
// press after the hammer would already win.
TEST_F(HardLevels54To60, HardLevel58AToolShowsACrossAndStartsTheCountAgain) {
    choose("HardLevel58");
    tapOn(find("main"));
    tapOn(find("Hammer"));
    EXPECT_EQ(host->failTicks(), 1);
    expectNear(failSignAt(), find("Hammer")->position(), "the cross is at the tool");
    tapOn(find("main"));
    EXPECT_FALSE(won(level)) << "the hammer broke the run";
    tapOn(find("main"));
    EXPECT_TRUE(won(level));
    // The chick is hatching: a tool pressed now is no wrong answer.
    tapOn(find("Spoon"));
    // The one cross counted is still the hammer's.
    EXPECT_EQ(host->failTicks(), 1);
}

// ---- Hard level 59: the typed answer and the leaf ----

class HardLevel59 : public harness::LevelTest {
protected:
    void SetUp() override { choose("HardLevel59"); }
    eng::InputField* field() { return find("inputField")->get<eng::InputField>(); }
    // Goes the player's way: the tap gives the field the focus, the text follows, then the button
    // confirms. It needs the field and the button showing, so it can't be used again after the win
    // has hidden them.
    void answer(const std::string& text) {
        play({{{"tap", "inputField"}}, {{"type", text}}, {{"tap", "confirmButton"}}});
    }
};

TEST_F(HardLevel59, OnlyTheExactFiveWinsAndAWrongAnswerIsClearedWithACrossAtTheLeafAnts) {
    // The first three would pass if the answer were read as a number or trimmed of spaces; the
    // empty string checks that confirming with nothing typed counts as a wrong answer too.
    const char* wrong[] = {"05", " 5", "5 ", "6", "3", ""};
    int fails = 0;
    for (const char* a : wrong) {
        answer(a);
        // Each wrong answer must add exactly one cross. The macro evaluates its arguments once, so
        // the increment inside it is sound, and the count stands at 6 when the right answer is
        // given.
        EXPECT_EQ(host->failTicks(), ++fails) << "\"" << a << "\"";
        waitSeconds(1.5);  // the cross is gone before the next answer
        EXPECT_EQ(field()->text, "") << "\"" << a << "\" is cleared";
        EXPECT_FALSE(won(level)) << "\"" << a << "\"";
    }
    expectNear(failSignAt(), find("ants_2")->position());
    answer("5");
    EXPECT_TRUE(won(level));
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_FALSE(find("inputField")->activeSelf());
    EXPECT_FALSE(find("confirmButton")->activeSelf());
}

TEST_F(HardLevel59, ReturnOnTheKeyboardAnswersAsOkDoes) {
    // The line break at the end of the typed text stands for the return key, so no button is
    // tapped.
    play({{{"tap", "inputField"}}, {{"type", "4\n"}}});
    EXPECT_EQ(host->failTicks(), 1);
    EXPECT_EQ(field()->text, "");
    // There is no tap on the field this time: it must have kept the focus through the wrong
    // answer, or the 5 would go nowhere.
    play({{{"type", "5\n"}}});
    EXPECT_TRUE(won(level));
}

TEST_F(HardLevel59, TheLeafAntsShowExactlyWhileBothScalesReachTheCheck) {
    struct Case {
        float x, y;
        bool shown;
    };
    // A scale of exactly 0.8 counts as reached. The pair 0.9 and 0.7 averages 0.8 and still fails,
    // so each axis is tested by itself. It also follows a case that shows the ants, which proves
    // that they are hidden again.
    const Case cases[] = {{0.79f, 0.79f, false}, {0.8f, 0.8f, true}, {1, 1, true}, {0.9f, 0.7f, false},
                          {0.7f, 0.9f, false}, {0.4f, 0.4f, false}};
    eng::Node* leaf = find("leaf");
    for (const Case& c : cases) {
        leaf->setLocalScale({c.x, c.y, 1});
        // The scale is set directly, so a frame has to run before the level reacts to it.
        rt.step();
        EXPECT_EQ(find("ants_2")->activeSelf(), c.shown) << c.x << " x " << c.y;
    }
}

TEST_F(HardLevel59, EachScalingDragStartsFromItsOwnPress) {
    eng::Node* leaf = find("leaf");
    const eng::Vec3 at = leaf->position();
    // The first held frame only takes its starting point; the rest of the way scales.
    auto scaleDrag = [&] {
        rt.scene.input.pointerDown(screenAt(at));
        rt.step();
        rt.scene.input.pointerMove(screenAt(at + eng::Vec3{0, 0.1f, 0}));
        rt.step();
        rt.scene.input.pointerMove(screenAt(at + eng::Vec3{0, 0.6f, 0}));
        rt.step();
        rt.scene.input.pointerUp(screenAt(at + eng::Vec3{0, 0.6f, 0}));
        rt.step();
    };
    scaleDrag();
    const float first = leaf->localScale().x;
    // The pointer travels 0.6 but the first 0.1 doesn't count: 0.5 at 0.3 per unit adds 0.15 to
    // the starting 0.4, giving 0.55. Counting the whole way would give 0.58, outside the
    // tolerance.
    EXPECT_NEAR(first, 0.4f + 0.5f * 0.3f, 0.02f);
    scaleDrag();
    // Growth adds up over drags, from 0.55 to 0.70. The second press is back at the leaf's
    // position, 0.6 below the last release, so a starting point kept from the first drag would
    // spoil this sum.
    EXPECT_NEAR(leaf->localScale().x, first + 0.5f * 0.3f, 0.02f) << "no jump on the second drag's first frame";
}

TEST_F(HardLevel59, ANewVisitStartsWithTheSmallLeafAndAnEmptyField) {
    find("leaf")->setLocalScale({1, 1, 1});
    // The 4 is typed but not confirmed, so the field is left with text in it when the level is
    // changed.
    play({{{"tap", "inputField"}}, {{"type", "4"}}});
    rt.step();
    // Makes sure there is something to undo; otherwise the checks after the return would prove
    // nothing.
    ASSERT_TRUE(find("ants_2")->activeSelf());
    choose("HardLevel60");
    choose("HardLevel59");
    EXPECT_NEAR(find("leaf")->localScale().x, 0.4f, 1e-6f);
    EXPECT_FALSE(find("ants_2")->activeSelf());
    EXPECT_EQ(field()->text, "");
}

// ---- Hard level 60: the giraffe walks over at every release ----

class HardLevel60 : public harness::LevelTest {
protected:
    void SetUp() override {
        choose("HardLevel60");
        giraffe = find("giraffe");
        fridge = find("Fridge");
        // Taken after the level is chosen, so it is the place each walk must return to.
        start = giraffe->localPosition();
    }
    eng::Node* giraffe = nullptr;
    eng::Node* fridge = nullptr;
    eng::Vec3 start;
};

TEST_F(HardLevel60, TooSmallAFridgeStillGetsTheWalkThenACrossAndTheWalkBack) {
    tapOn(fridge);
    waitSeconds(0.5);
    EXPECT_GT(giraffe->localPosition().x, start.x + 0.5f) << "on its way";
    EXPECT_EQ(host->failTicks(), 0) << "no verdict before it arrives";
    // Starts at 45 because the half second already waited is 45 frames at 90 a second. The loop
    // stops at the first cross, or at 180 frames if none comes, and the tolerance of 0.03 s allows
    // fewer than three frames of drift.
    int frames = 45;
    for (; frames < 90 * 2 && host->failTicks() == 0; ++frames) rt.step();
    EXPECT_NEAR(frames / 90.0, 1.0, 0.03) << "the verdict comes as the one-second walk ends";
    EXPECT_EQ(host->failTicks(), 1);
    expectNear(failSignAt(), fridge->position(), "the cross is at the giraffe, at the fridge", 0.05f);
    waitSeconds(1.1);
    expectNear(giraffe->localPosition(), start, "walked back");
    EXPECT_FALSE(won(level));
}

TEST_F(HardLevel60, TheOutcomeIsFixedAtTheRelease) {
    fridge->setLocalScale({1, 1, 1});
    tapOn(fridge);
    // Back to the size at which the visit began, which would lose if it were measured on arrival.
    fridge->setLocalScale({0.4f, 0.4f, 0.4f});  // shrunk while the giraffe walks
    waitSeconds(1.1);
    EXPECT_TRUE(won(level));
    EXPECT_EQ(host->failTicks(), 0);
}

TEST_F(HardLevel60, AReleaseDuringTheWalkGivesOneAnswer) {
    tapOn(fridge);
    waitSeconds(0.4);
    tapOn(fridge);
    // Three seconds in all from the first release. A second walk begun at 0.4 s would have had
    // time to give its own verdict, so a second cross couldn't be missed.
    waitSeconds(2.6);
    EXPECT_EQ(host->failTicks(), 1);
    expectNear(giraffe->localPosition(), start, "back at the start");
}

TEST_F(HardLevel60, LeavingMidWalkPutsTheGiraffeAndTheFridgeBack) {
    fridge->setLocalScale({0.6f, 0.6f, 0.6f});
    tapOn(fridge);
    waitSeconds(0.5);
    choose("HardLevel59");
    // Longer than the rest of the walk, so one that went on in the background would reach its end
    // here, while the other level is open.
    waitSeconds(1.5);
    choose("HardLevel60");
    expectNear(giraffe->localPosition(), start);
    EXPECT_NEAR(fridge->localScale().x, 0.4f, 1e-6f);
    // Waits once more inside the level, in case the walk was merely paused and would resume on the
    // return.
    waitSeconds(1.5);
    EXPECT_EQ(host->failTicks(), 0) << "the walk left behind answered nothing";
    expectNear(giraffe->localPosition(), start);
}

// ---- New level 54: the YOU label and the two attack buttons ----

class NewLevel54 : public harness::LevelTest {
protected:
    void SetUp() override {
        choose("NewLevel54");
        label = find("youText");
        target = find("youTextPos");
        // A world position, like the points given to drag, so the two can be compared directly.
        labelStart = label->position();
    }
    // The two buttons are asked about separately, because a faulty swap could show both or
    // neither.
    bool rightShown() { return find("btnMoveAtk1")->activeSelf(); }
    bool wrongShown() { return find("btnMoveAtk0")->activeSelf(); }
    eng::Node* label = nullptr;
    eng::Node* target = nullptr;
    eng::Vec3 labelStart;
};

TEST_F(NewLevel54, TheLabelOnItsTargetSwapsTheButtonAndAwayAgainSwapsItBack) {
    ASSERT_TRUE(wrongShown());
    ASSERT_FALSE(rightShown());
    const eng::Vec3 t = target->position();
    // Together with the 0.5 drop below, this places the edge of the target between 0.3 and 0.5
    // without fixing its exact value.
    drag(label->position(), t + eng::Vec3{0.3f, 0, 0});
    EXPECT_TRUE(rightShown()) << "0.3 from the target is on it";
    EXPECT_FALSE(wrongShown());
    drag(label->position(), t + eng::Vec3{0.5f, 0, 0});
    EXPECT_TRUE(wrongShown()) << "0.5 from the target is off it";
    EXPECT_FALSE(rightShown());
    expectNear(label->position(), t + eng::Vec3{0.5f, 0, 0}, "a miss stays where it is dropped", 0.02f);
    EXPECT_EQ(host->failTicks(), 0);
}

TEST_F(NewLevel54, TheWrongAttackShowsTheKnockOutForHalfASecondThenACrossAtOneSecond) {
    play({{{"tap", "btnMoveAtk0"}}});
    EXPECT_TRUE(find("finishLevel")->activeSelf());
    EXPECT_FALSE(find("controlObjs")->activeSelf());
    waitSeconds(0.4);
    EXPECT_TRUE(find("finishLevel")->activeSelf());
    // Now 0.55 s after the press: the ring is back but the cross hasn't come. The next wait
    // reaches 1.05 s, just past the moment it is due.
    waitSeconds(0.15);
    EXPECT_FALSE(find("finishLevel")->activeSelf()) << "the ring is back after 0.5 s";
    EXPECT_TRUE(find("controlObjs")->activeSelf());
    EXPECT_EQ(host->failTicks(), 0);
    waitSeconds(0.5);
    EXPECT_EQ(host->failTicks(), 1) << "the cross comes a second after the press";
    expectNear(failSignAt(), level->position());
    EXPECT_FALSE(won(level));
}

TEST_F(NewLevel54, TheRightAttackWinsOnceAndANewVisitStartsWithTheLabelOnTheKid) {
    drag(label->position(), target->position());
    ASSERT_TRUE(rightShown());
    play({{{"tap", "btnMoveAtk1"}}});
    EXPECT_TRUE(won(level));
    play({{{"tap", "btnMoveAtk1"}}});
    EXPECT_EQ(host->winTicks(), 1) << "a second press of a won level's button does nothing";
    waitSeconds(0.6);
    EXPECT_TRUE(find("finishLevel")->activeSelf());

    // The label was left on its target and the level won, so the return has the label, both
    // buttons and the final picture to put back.
    choose("HardLevel60");
    choose("NewLevel54");
    expectNear(label->position(), labelStart);
    EXPECT_TRUE(wrongShown());
    EXPECT_FALSE(rightShown());
    EXPECT_TRUE(find("controlObjs")->activeSelf());
    EXPECT_FALSE(find("finishLevel")->activeSelf());
}

}  // namespace
