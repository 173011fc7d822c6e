// Levels 129 to 138 (calm meter, jump power, the cat with the fish, the snoring pig, the
// cigarette on the carpet, bowling) on the real main scene, through the real input path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "game/ui/level_select.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

// Sets one float scene value of the level script, the way the scene file would.
void setSceneValue(eng::Node* level, const std::string& name, float value) {
    // An ASSERT in a void helper returns from the helper only, so on an unknown name the calling
    // test records the failure and still runs on with the scene value unchanged.
    float* v = harness::sceneValue<float>(level->get<Level>(), name);
    ASSERT_NE(v, nullptr) << name;
    *v = value;
}

// While it lives, the shell is out of reach: a level's hand-over finds no shell, so what the
// level itself does just before handing over stays on screen to be seen.
class ShellAway {
public:
    // The pointer is saved before the static is cleared, and the destructor puts it back even when
    // a failed ASSERT leaves the scope early. Tests open a block around it and close that block
    // before the next choose().
    ShellAway() : shell_(Mn_Main_UI::instance.get()) { Mn_Main_UI::instance = nullptr; }
    ~ShellAway() { Mn_Main_UI::instance = shell_; }

private:
    // Not owned: kept only so that the destructor can restore it, so the shell has to outlive this
    // object.
    Mn_Main_UI* shell_;
};

using Levels129To138 = harness::LevelTest;

// ---- Levels 129 and 130: the swinging needle ----

struct SwingCase {
    const char* level;
};
// googletest finds PrintTo by argument lookup and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.level; }
// The returned text becomes part of the test's name, so it must be unique within the suite and
// hold only letters, digits and underscores.
std::string swingName(const ::testing::TestParamInfo<SwingCase>& info) { return info.param.level; }

class Levels129And130Needle : public harness::LevelTest, public ::testing::WithParamInterface<SwingCase> {};

// Follows the needle one frame at a time through a full swing, since an overshoot or an early turn
// would be lost between longer waits. Each loop is capped at 360 steps, so a needle that stands
// still ends in a failed assertion and not in an endless test.
TEST_P(Levels129And130Needle, StartsAtTheLeftEndTurnsExactlyAtEachEndAndIsPutBackOnReentry) {
    choose(GetParam().level);
    eng::Node* needle = find("controll");
    const float left = find("Posleft")->position().x, right = find("Posright")->position().x;
    ASSERT_LT(left, right);
    // By the time choose() returns the needle has already moved, so the check is for strictly
    // right of Posleft but less than 0.2 units away from it.
    EXPECT_GT(needle->position().x, left) << "it heads right from the start";
    EXPECT_LT(needle->position().x, left + 0.2f);

    // Out to the right end, landing on it exactly, and back.
    float last = needle->position().x;
    bool reachedRight = false;
    for (int frame = 0; frame < 90 * 4 && !reachedRight; ++frame) {
        rt.step();
        const float x = needle->position().x;
        // A needle that turned back short of the end would give an x smaller than the last one and
        // stop the test here; one that ran past the end would break the next check.
        ASSERT_GE(x, last) << "moving right, frame " << frame;
        EXPECT_LE(x, right + 1e-5f);
        // Landing is tested to 1e-5 units, far finer than a frame's travel, so merely passing
        // close to the end does not count.
        reachedRight = std::fabs(x - right) < 1e-5f;
        last = x;
    }
    ASSERT_TRUE(reachedRight) << "the needle never landed on Posright";
    // A single step is enough to tell turning from resting: a needle that paused at the end would
    // still be at right.
    rt.step();
    EXPECT_LT(needle->position().x, right) << "it turns back at once";
    bool reachedLeft = false;
    for (int frame = 0; frame < 90 * 4 && !reachedLeft; ++frame) {
        rt.step();
        reachedLeft = std::fabs(needle->position().x - left) < 1e-5f;
    }
    ASSERT_TRUE(reachedLeft) << "the needle never landed back on Posleft";
    rt.step();
    EXPECT_GT(needle->position().x, left);

    // The needle is first taken more than 0.5 units from Posleft. Otherwise the check for under
    // 0.2 after coming back could pass without any reset.
    waitSeconds(0.7);
    ASSERT_GT(needle->position().x, left + 0.5f);
    choose("Level132");
    choose(GetParam().level);
    EXPECT_LT(needle->position().x, left + 0.2f) << "a new visit starts at Posleft";
    EXPECT_EQ(host->handOvers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels129And130, Levels129And130Needle,
                         ::testing::Values(SwingCase{"Level129"}, SwingCase{"Level130"}), swingName);

// ---- Level 129: where the needle stops decides what goes; both complete the level ----

struct StopCase {
    const char* name;
    const char* at;        // the node whose X the needle stops on
    // Negative is to the left: -0.01 beside Checkleft is just outside the window, 0.3 is inside
    // it.
    float offset;          // world units beside it
    const char* hidden;    // what the level hides
    const char* kept;      // what stays
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.at << "+" << c.offset << " hides " << c.hidden; }
std::string stopName(const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; }

// Places the needle by hand, so each case tests an exact X and does not depend on which frame a
// tap falls in.
class Level129Stop : public harness::LevelTest, public ::testing::WithParamInterface<StopCase> {
protected:
    // Holds the needle still where the case puts it; then STOP is pressed and released.
    void stopAt(const StopCase& c) {
        // The speed goes to zero first; with the needle still moving, the frames that the step and
        // the tap take would carry it off the chosen X. It is set on every call, so the second
        // visit does not rely on the first one's value.
        setSceneValue(level, "moveSpeed", 0);
        eng::Node* needle = find("controll");
        eng::Vec3 p = needle->position();
        // Only X is replaced, Y and Z stay as the scene has them. For the case MidWindow this
        // gives Checkleft's X plus 0.3.
        p.x = find(c.at)->position().x + c.offset;
        needle->setPosition(p);
        rt.step();
        tapOn(find("StopButton"));
    }
};

// Plays the same stop twice. With the shell away, the level stays on screen and shows which node
// is hidden; with the shell back, the hand-over itself can be counted. Both passes look at 0.9 s
// and 1.1 s, either side of the one-second wait.
TEST_P(Level129Stop, HidesOneOfThemAfterASecondAndCompletes) {
    const StopCase c = GetParam();
    choose("Level129");
    {
        ShellAway away;
        stopAt(c);
        waitSeconds(0.9);
        EXPECT_TRUE(find("balloon")->activeSelf()) << "nothing goes before the second is up";
        EXPECT_TRUE(find("employee")->activeSelf());
        waitSeconds(0.2);
        EXPECT_FALSE(find(c.hidden)->activeSelf()) << c.hidden << " goes";
        EXPECT_TRUE(find(c.kept)->activeSelf()) << c.kept << " stays";
    }
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_EQ(host->winTicks(), 0) << "no sign either way";

    choose("Level132");
    choose("Level129");
    EXPECT_TRUE(find("balloon")->activeSelf()) << "the reset brings both back";
    EXPECT_TRUE(find("employee")->activeSelf());
    // The count is taken after the first pass and compared as a difference, so nothing that pass
    // did to the counter can affect the result.
    const int handOvers = host->handOvers();
    stopAt(c);
    waitSeconds(0.9);
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(0.2);
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "the level hands over to the shell itself";
    EXPECT_EQ(host->winTicks(), 0);
}

// The window includes both its edges: offset 0 at Checkleft and at Checkright hides the balloon,
// while 0.01 units further out on either side hides the employee. The two Pos nodes cover the ends
// of the swing.
INSTANTIATE_TEST_SUITE_P(
    Level129, Level129Stop,
    ::testing::Values(StopCase{"OnCheckleft", "Checkleft", 0, "balloon", "employee"},
                      StopCase{"OnCheckright", "Checkright", 0, "balloon", "employee"},
                      StopCase{"MidWindow", "Checkleft", 0.3f, "balloon", "employee"},
                      StopCase{"JustLeftOfTheWindow", "Checkleft", -0.01f, "employee", "balloon"},
                      StopCase{"JustRightOfTheWindow", "Checkright", 0.01f, "employee", "balloon"},
                      StopCase{"OnPosleft", "Posleft", 0, "employee", "balloon"},
                      StopCase{"OnPosright", "Posright", 0, "employee", "balloon"}),
    stopName);

TEST_F(Levels129To138, Level129TouchesElsewhereDoNotStopTheNeedle) {
    choose("Level129");
    tapOn(find("boss"));
    tapOn(find("balloon"));
    tap({-2.8f, -2.8f, 0});  // the office floor: nothing there, so the last touched node counts again
    eng::Node* needle = find("controll");
    const float x = needle->position().x;
    // Twice the one-second wait that follows a stop, so a touch wrongly taken as STOP would have
    // handed over by now.
    waitSeconds(2.0);
    EXPECT_NE(needle->position().x, x) << "the needle swings on";
    EXPECT_EQ(host->handOvers(), 0);
    EXPECT_TRUE(find("balloon")->activeSelf());
    EXPECT_TRUE(find("employee")->activeSelf());
}

// Taking the first tap as 0, the second comes at about 0.5 s and the first hand-over is seen at
// about 1.1 s. The second stop's own second would be up at about 1.5 s, and the last wait runs to
// about 2.6 s, well beyond it.
TEST_F(Levels129To138, Level129ASecondStopDuringTheWaitStillCompletesOnce) {
    choose("Level129");
    const float checkLeft = find("Checkleft")->position().x, checkRight = find("Checkright")->position().x;
    eng::Node* needle = find("controll");
    // Stops 0.2 units inside the window, and the assertion after it makes sure that the needle has
    // not already left on the far side.
    for (int frame = 0; frame < 90 * 4 && needle->position().x < checkLeft + 0.2f; ++frame) rt.step();
    ASSERT_LE(needle->position().x, checkRight);
    tapOn(find("StopButton"));
    waitSeconds(0.5);
    tapOn(find("StopButton"));
    waitSeconds(0.6);
    EXPECT_EQ(host->handOvers(), 1) << "the first stop hands over after its second";
    waitSeconds(1.5);
    EXPECT_EQ(host->handOvers(), 1) << "the second stop's wait ended with the level";
}

// ---- Level 130: only the window counts ----

TEST_F(Levels129To138, Level130StopOutsideTheWindowChangesNothingInsideJumpsAndHandsOverAtOnce) {
    choose("Level130");
    eng::Node* needle = find("controll");
    eng::Node* men = find("men");
    const eng::Vec3 menAt = men->localPosition();
    const float checkLeft = find("Checkleft")->position().x, checkRight = find("Checkright")->position().x;
    // Both edges count as inside. The lambda reads the needle afresh at each call, so it can serve
    // as a loop condition while the needle swings.
    auto inWindow = [&] { return needle->position().x >= checkLeft && needle->position().x <= checkRight; };

    // Short of the window, on the way out.
    ASSERT_FALSE(inWindow());
    tapOn(find("StopButton"));
    // Checked again after the tap because the needle moves on during the tap's frames; had it
    // entered the window by then, the press would no longer be a miss.
    ASSERT_FALSE(inWindow());
    const float x = needle->position().x;
    rt.step();
    EXPECT_GT(needle->position().x, x) << "the needle keeps swinging";
    waitSeconds(1.0);
    EXPECT_EQ(host->handOvers(), 0);
    EXPECT_EQ(men->localPosition(), menAt) << "he does not jump";
    EXPECT_EQ(host->failTicks(), 0) << "no sign for a miss";

    // Past the window on the way back as well: nothing.
    for (int frame = 0; frame < 90 * 4 && needle->position().x <= checkRight + 0.3f; ++frame) rt.step();
    tapOn(find("StopButton"));
    waitSeconds(0.5);
    EXPECT_EQ(host->handOvers(), 0);

    // Up to 540 steps, more than the other loops get, since the needle may have to reach its right
    // end and turn before it comes back to the window.
    for (int frame = 0; frame < 90 * 6 && !inWindow(); ++frame) rt.step();
    ASSERT_TRUE(inWindow());
    {
        // Without the shell the level stays on screen after the stop, so the jump can be watched;
        // with it, the hand-over comes at once.
        ShellAway away;
        tapOn(find("StopButton"));
        // Read after the tap, then compared for exact equality 0.3 s later: even one more frame of
        // swing would show.
        const float stopped = needle->position().x;
        auto* anim = men->get<eng::Animation>();
        ASSERT_NE(anim, nullptr);
        EXPECT_TRUE(anim->isPlaying());
        EXPECT_EQ(anim->current(), "men");
        waitSeconds(0.3);
        EXPECT_EQ(needle->position().x, stopped) << "stopped";
        EXPECT_NE(men->localPosition(), menAt) << "he jumps";
    }

    // With the shell in place the same stop hands over in the release frame.
    choose("Level132");
    choose("Level130");
    EXPECT_EQ(men->localPosition(), menAt) << "the reset puts him back";
    for (int frame = 0; frame < 90 * 6 && !inWindow(); ++frame) rt.step();
    ASSERT_TRUE(inWindow());
    // Press and release are sent by hand with one step each, so the count is read right after the
    // frame that handles the release and a hand-over delayed by even a frame would fail.
    rt.scene.input.pointerDown(screenAt(find("StopButton")->position()));
    rt.step();
    rt.scene.input.pointerUp(screenAt(find("StopButton")->position()));
    rt.step();
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->winTicks(), 0);
}

// ---- Level 132: the right cat ----

struct CatCase {
    const char* cat;
};
void PrintTo(const CatCase& c, std::ostream* os) { *os << c.cat; }
std::string catName(const ::testing::TestParamInfo<CatCase>& info) { return info.param.cat; }

class Level132WrongCat : public harness::LevelTest, public ::testing::WithParamInterface<CatCase> {};

// A wrong cat must neither win nor use up the level: after its cross the right cat is tapped in
// the same visit and has to win as usual.
TEST_P(Level132WrongCat, OnlyACrossAtThatCatThenTheRightCatStillWins) {
    eng::Node* level = choose("Level132");
    eng::Node* cat = find(GetParam().cat);
    tapOn(cat);
    EXPECT_EQ(host->failTicks(), 1);
    expectNear(failSignAt(), cat->position(), "the cross is at the cat tapped");
    // A second longer than the hand-over delay, so a wrong cat that had started the hand-over
    // would be caught.
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(host->winTicks(), 0);
    EXPECT_EQ(host->handOvers(), 0);

    eng::Node* right = find("CatChose");
    tapOn(right);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), right->position(), "the tick is at the cat with the fish");
    // The two waits bracket the delay: nothing 0.1 s before it is up, one hand-over 0.1 s after.
    waitSeconds(level->get<Level>()->timeToGoNextLevel - 0.1);
    EXPECT_EQ(host->handOvers(), 0);
    waitSeconds(0.2);
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->failTicks(), 1);
}

INSTANTIATE_TEST_SUITE_P(Level132, Level132WrongCat,
                         ::testing::Values(CatCase{"Cat1"}, CatCase{"Cat2"}, CatCase{"Cat3"}), catName);

// ---- Level 136: one hold long enough ----

class Level136Hold : public harness::LevelTest {
protected:
    // Only puts the finger down and runs one frame; the hold then lasts for as long as the test
    // waits before release(), with no pointer events in between.
    void press() {
        rt.scene.input.pointerDown(screenAt(find("SleepPig")->position()));
        rt.step();
    }
    // Uses SleepPig's position even after the win, when that node is already hidden.
    void release() {
        rt.scene.input.pointerUp(screenAt(find("SleepPig")->position()));
        rt.step();
    }
};

TEST_F(Level136Hold, LiftingAt1_4SecondsStartsAgainAndOneHoldOf1_5SecondsWinsOnce) {
    eng::Node* level = choose("Level136");
    press();
    waitSeconds(1.4);
    release();
    press();
    waitSeconds(1.4);
    EXPECT_EQ(host->winTicks(), 0) << "2.8 s held in all, but never 1.5 s at once";
    waitSeconds(0.05);
    EXPECT_EQ(host->winTicks(), 0);
    waitSeconds(0.1);
    EXPECT_EQ(host->winTicks(), 1) << "1.5 s into this hold";
    expectNear(winSignAt(), find("RedPig")->position(), "the tick is at the red pig");
    EXPECT_TRUE(find("SleepPig")->activeSelf());
    EXPECT_FALSE(find("RedPig")->activeSelf());

    // The win came at about 1.5 s and was seen at 1.55 s, so these two waits look at about 0.55 s
    // and 1.05 s after it, just past each change of pig.
    waitSeconds(0.5);
    EXPECT_TRUE(find("RedPig")->activeSelf()) << "out of breath half a second after the win";
    EXPECT_FALSE(find("SleepPig")->activeSelf());
    EXPECT_FALSE(find("WakeUpPig")->activeSelf());
    waitSeconds(0.5);
    EXPECT_FALSE(find("RedPig")->activeSelf()) << "awake a second after the win";
    EXPECT_TRUE(find("WakeUpPig")->activeSelf());
    EXPECT_EQ(host->winTicks(), 1) << "still holding: the win is not counted again";
    release();
    EXPECT_EQ(host->handOvers(), 0);
    // About 1.05 s have passed since the win, so waiting for the delay less 1.0 s ends roughly
    // 0.05 s after the hand-over is due.
    waitSeconds(level->get<Level>()->timeToGoNextLevel - 1.0);
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->failTicks(), 0);

    leaveCompletedLevel();
    choose("Level136");
    EXPECT_TRUE(find("SleepPig")->activeSelf()) << "asleep again on a new visit";
    EXPECT_FALSE(find("RedPig")->activeSelf());
    EXPECT_FALSE(find("WakeUpPig")->activeSelf());
}

// The finger is lifted while the level is disabled, so the level gets no release to end the hold.
// The second already held must not carry on counting once the panel closes.
TEST_F(Level136Hold, AHoldCutOffByTheHelpPanelDoesNotWinLater) {
    choose("Level136");
    press();
    waitSeconds(1.0);
    Mn_Main_UI* shell = Mn_Main_UI::instance;
    shell->ShowHelpInfor(shell->currentLevel);  // the level is disabled while the finger is down
    release();
    shell->CloseHelpInfor(shell->currentLevel);
    // Together with the 1.0 s before the panel this makes 3.0 s, twice what a win needs, so a hold
    // that was still running would show.
    waitSeconds(2.0);
    EXPECT_EQ(host->winTicks(), 0) << "nobody is holding the pig";
    EXPECT_TRUE(find("SleepPig")->activeSelf());
    press();
    waitSeconds(1.6);
    EXPECT_EQ(host->winTicks(), 1) << "a fresh hold still wins";
}

// ---- Level 137: three taps on the glowing tip ----

TEST_F(Levels129To138, Level137ThreeTapsOnTheTipWinWithWrongTapsBetweenEachMarkedAtTheCarpet) {
    eng::Node* level = choose("Level137");
    eng::Node* fire = find("cigaretteFire");
    const eng::Vec3 carpet = find("Carpet")->position();
    // Counts the crosses expected so far; the pre-increment below makes it 1 for Water and 2 for
    // Extinguisher.
    int fails = 0;
    for (const char* wrong : {"Water", "Extinguisher"}) {
        tapOn(fire);
        tapOn(find(wrong));
        EXPECT_EQ(host->failTicks(), ++fails) << wrong;
        expectNear(failSignAt(), carpet, std::string("the cross for the ") + wrong + " is at the carpet");
        waitSeconds(0.5);
    }
    // Each pass made one good tap and one wrong one. The next good tap must win, which shows that
    // a wrong tap does not set the count back.
    EXPECT_EQ(host->winTicks(), 0) << "two good taps so far";
    EXPECT_TRUE(find("CigaretteOn")->activeSelf());
    tapOn(fire);
    EXPECT_EQ(host->winTicks(), 1);
    expectNear(winSignAt(), find("CigaretteOn")->position(), "the tick is at the cigarette");
    waitSeconds(0.55);
    EXPECT_FALSE(find("CigaretteOn")->activeSelf());
    EXPECT_TRUE(find("CigarretOff")->activeSelf());

    // Once won, the level takes no more taps: no cross and no second hand-over.
    tapOn(find("Water"));
    EXPECT_EQ(host->failTicks(), fails);
    // The 0.55 s already waited since the win come on top of this, so the hand-over is past due
    // and a second one started by the late tap would have little room to hide.
    waitSeconds(level->get<Level>()->timeToGoNextLevel);
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->winTicks(), 1);
}

// Two taps, a visit elsewhere, then two more: four in all, but only two on this visit. If the
// count survived leaving, the first tap after coming back would already be the third and win.
TEST_F(Levels129To138, Level137LeavingForgetsTheTapsMade) {
    eng::Node* level = choose("Level137");
    tapOn(find("cigaretteFire"));
    tapOn(find("cigaretteFire"));
    choose("Level132");
    choose("Level137");
    tapOn(find("cigaretteFire"));
    tapOn(find("cigaretteFire"));
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(host->winTicks(), 0) << "two taps on this visit";
    EXPECT_EQ(host->handOvers(), 0);
    tapOn(find("cigaretteFire"));
    EXPECT_EQ(host->winTicks(), 1);
}

// ---- Level 138: the ball's size at the throw ----

struct ThrowCase {
    const char* name;
    // Both have to reach 0.45 for a win: 0.45 by 0.44 still loses.
    float scaleX, scaleY;  // the ball's local scale at the throw
    bool wins;
};
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name << " " << c.scaleX << "x" << c.scaleY; }
std::string throwName(const ::testing::TestParamInfo<ThrowCase>& info) { return info.param.name; }

class Level138Throw : public harness::LevelTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(Level138Throw, VerdictAt0_6SecondsBallGoneAt1_2LostThrowResetAt1_7) {
    const ThrowCase c = GetParam();
    eng::Node* level = choose("Level138");
    eng::Node* ball = find("Ball");
    eng::Node* pins = find("BowlingParent");
    const eng::Vec3 ballAt = ball->localPosition();
    // A lost throw leaves the last five pins standing, so there must be more than five for any to
    // fall.
    ASSERT_GT(pins->childCount(), 5);
    EXPECT_NEAR(ball->localScale().x, 0.2f, 1e-6f) << "the ball starts small";
    // Set directly and not by dragging, so the case decides the exact size at the throw. The tap
    // on the road then throws the ball.
    ball->setLocalScale({c.scaleX, c.scaleY, c.scaleX});
    tap(find("BowlingRoad")->position());

    waitSeconds(0.55);
    EXPECT_EQ(host->failTicks() + host->winTicks(), 0) << "no verdict yet";
    waitSeconds(0.1);
    const eng::Vec3 end = find("PosMoveBall")->position();
    if (c.wins) {
        EXPECT_EQ(host->winTicks(), 1);
        expectNear(winSignAt(), end, "the tick is at the end of the lane");
    } else {
        EXPECT_EQ(host->failTicks(), 1);
        expectNear(failSignAt(), end, "the cross is at the end of the lane");
    }
    waitSeconds(0.5);  // 1.2 s
    EXPECT_TRUE(ball->activeSelf()) << "still rolling";
    waitSeconds(0.1);
    EXPECT_FALSE(ball->activeSelf()) << "gone into the pins";
    waitSeconds(0.4);  // 1.65 s: the pins are down
    for (int i = 0; i < pins->childCount(); ++i) {
        // A win fells all the pins, a loss all but the last five in child order. With ten pins, a
        // loss would lay down 0 to 4 and leave 5 to 9 upright.
        const bool down = c.wins || i < pins->childCount() - 5;
        EXPECT_NEAR(pins->child(i)->localRotation(), down ? -70.0f : 0.0f, 1e-3f) << "pin " << i;
    }
    waitSeconds(0.15);  // 1.8 s
    if (c.wins) {
        EXPECT_FALSE(ball->activeSelf()) << "a won throw is not reset";
        EXPECT_EQ(host->handOvers(), 0);
        // The delay runs from the verdict at 0.6 s, and 1.8 s of it all have already been waited.
        // With a delay of 1.5 s, for instance, this waits 0.4 s and ends 0.1 s after the hand-over
        // is due.
        waitSeconds(0.6 + level->get<Level>()->timeToGoNextLevel + 0.1 - 1.8);
        EXPECT_EQ(host->handOvers(), 1);
        return;
    }
    EXPECT_TRUE(ball->activeSelf()) << "the lost throw is reset";
    EXPECT_EQ(ball->localPosition(), ballAt);
    EXPECT_EQ(ball->localScale(), (eng::Vec3{0.2f, 0.2f, 0.2f}));
    for (int i = 0; i < pins->childCount(); ++i) EXPECT_EQ(pins->child(i)->localRotation(), 0.0f) << "pin " << i;
    waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
    EXPECT_EQ(host->handOvers(), 0);
    EXPECT_EQ(host->winTicks(), 0);
}

// The limit is tried from both sides: 0.44 loses and exactly 0.45 wins, so the comparison has to
// include 0.45 itself.
INSTANTIATE_TEST_SUITE_P(Level138, Level138Throw,
                         ::testing::Values(ThrowCase{"NeverScaled", 0.2f, 0.2f, false},
                                           ThrowCase{"JustShort", 0.44f, 0.44f, false},
                                           ThrowCase{"WideButShort", 0.45f, 0.44f, false},
                                           ThrowCase{"Exactly0_45", 0.45f, 0.45f, true},
                                           ThrowCase{"Biggest", 1.0f, 1.0f, true}),
                         throwName);

// Growth is measured from the size at the start of each drag, with 0.3 as the least size. If the
// first drag ended at 0.36, say, it added 0.06 and the second, equal drag must end at 0.42.
// Starting again from 0.3 or jumping on the press would break that equality.
TEST_F(Levels129To138, Level138EachDragUpGrowsTheBallFromItsOwnStartAndStopsAtFullSize) {
    choose("Level138");
    eng::Node* ball = find("Ball");
    const eng::Vec3 at = ball->position();
    // Press on the ball, move up `rise` world units in ten held frames, release.
    auto dragUp = [&](float rise) {
        rt.scene.input.pointerDown(screenAt(at));
        rt.step();
        for (int k = 1; k <= 10; ++k) {
            // Pointer positions are worked out from the ball's place before the first drag, so all
            // drags start at the same point. A rise of 0.1 moves the finger 0.01 units a frame.
            rt.scene.input.pointerMove(screenAt(at + eng::Vec3{0, rise * k / 10, 0}));
            rt.step();
        }
        rt.scene.input.pointerUp(screenAt(at + eng::Vec3{0, rise, 0}));
        rt.step();
    };
    dragUp(0.1f);
    const float first = ball->localScale().x;
    EXPECT_GT(first, 0.3f) << "the first held frame lifts it to the smallest drag size";
    dragUp(0.1f);
    const float second = ball->localScale().x;
    EXPECT_NEAR(second - first, first - 0.3f, 1e-4f) << "the second drag adds what the first did, no jump";
    EXPECT_LT(second, 0.45f) << "still too small";
    EXPECT_EQ(host->failTicks() + host->winTicks(), 0) << "releasing the ball throws nothing";
    // Far more than is needed to fill the range, to show that the scale is held at exactly 1 on
    // all three axes. The throw that follows shows that a ball grown by dragging wins.
    dragUp(3.0f);
    EXPECT_EQ(ball->localScale(), (eng::Vec3{1, 1, 1}));
    tap(find("BowlingRoad")->position());
    waitSeconds(0.7);
    EXPECT_EQ(host->winTicks(), 1);
}

// ---- The bars after the end-game dialog ----

// The level-complete step hides both in-level bars; a level whose reset skips the base step
// does not show the bottom one again, so closing the end-game dialog must.
TEST_F(Levels129To138, AfterTheEndGameDialogALevelThatSkipsTheBaseResetStillHasItsBottomBar) {
    choose("Level138");
    ASSERT_NE(live("homeButton"), nullptr);
    // Called directly to leave the bars as a completed level does, without having to win one
    // first.
    ChooseLevel::Instance->HideTopAndBtmContent();
    Mn_Main_UI* shell = Mn_Main_UI::instance;
    shell->HandleClickChoseLevel(shell->TotalLevelCanPlay());  // past the last level
    rt.runFrames(2);
    ASSERT_NE(live("closeEndGameBtn"), nullptr) << "the end-game dialog is open";
    // The dialog is closed by pressing its button through the script, so the handler that has to
    // bring the bar back really runs.
    play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
    rt.runFrames(2);
    choose("Level138");
    EXPECT_NE(live("homeButton"), nullptr) << "the bottom bar is back with the level";
}

}  // namespace
