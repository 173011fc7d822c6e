// Levels 6, 6v2, 7, 8, 9, 9v2 and 9Hard on the real main scene, driven through the real input path.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/core/anim.h"
#include "engine/core/runtime.h"
#include "engine/scenefile/script.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

namespace {

using harness::eraseShare;
using Game = harness::LevelGame;

// Under the question bar: no collider and no erasable sprite of these levels is there.
const eng::Vec3 kEmptySpot{3.5f, 2.7f, 0};  // below the question card, clear of the art

int erasedPixels(eng::Node* n) { return harness::erasedCount(n); }

// "1.01" -> "1_01": test names hold letters, digits and underscores only.
std::string numberName(double v) {
    // Two decimals are printed whatever the value, so 1.01f gives "1.01" and then "1_01", though
    // the float itself is slightly off. Values that differ only from the third decimal on give the
    // same text and would make clashing test names.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string out = buf;
    // The minus is replaced as well, so -0.5 becomes "_0_50".
    for (char& c : out)
        if (c == '.' || c == '-') c = '_';
    return out;
}

// ---- Level 6: the magnifier counts when its centre is within disCheckKey of the key ----

struct MagnifierCase { float offset; bool wins; };
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const MagnifierCase& c, std::ostream* os) {
    *os << "released " << c.offset << " from the key, " << (c.wins ? "wins" : "does nothing");
}
// Gives "Offset1_00_Wins" for the first case and "Offset1_01_DoesNothing" for the second. Names
// must be unique within one instantiation.
std::string magnifierName(const ::testing::TestParamInfo<MagnifierCase>& info) {
    return "Offset" + numberName(info.param.offset) + (info.param.wins ? "_Wins" : "_DoesNothing");
}

class Level6Distance : public ::testing::TestWithParam<MagnifierCase> {};

// Checks both sides of the distance limit with one drag each. The target lies c.offset to the
// right of the key, so the offset is also the distance that the release is judged by.
TEST_P(Level6Distance, ReleaseAtDisCheckKeyWinsAndBeyondDoesNothing) {
    const auto c = GetParam();
    Game g;
    g.choose("Level6");
    eng::Node* magnifier = g.find("Magnified");
    eng::Node* key = g.find("Key");
    const eng::Vec3 start = magnifier->position();
    const eng::Vec3 target = key->position() + eng::Vec3{c.offset, 0, 0};
    const int handOvers = g.host->handOvers();
    const int winTicks = g.host->winTicks();

    // The drag is played step by step so that the distance can be read while the pointer is still
    // down. After a winning release the glass is already back at its start and the distance would
    // be meaningless.
    g.rt.scene.input.pointerDown(g.screenAt(start));
    g.rt.step();
    g.rt.scene.input.pointerMove(g.screenAt(target));
    g.rt.step();
    const float distance = StaticFunction::GetDistanceByMagnitude(magnifier, key);
    // The comparison is exact on purpose: a landing at 0.9999 would also win and would prove
    // nothing about the limit itself. In the other case the check makes sure that rounding has not
    // pulled 1.01 back to the limit.
    if (c.offset == 1.0f) ASSERT_EQ(distance, 1.0f) << "the drag must land exactly on the boundary";
    else ASSERT_GT(distance, 1.0f);
    g.rt.scene.input.pointerUp(g.screenAt(target));
    g.rt.step();
    // Half a second more lets a delayed hand-over or tick show up in the case that expects none.
    g.rt.runSeconds(0.5);

    if (c.wins) {
        // Handed over at once, with the win tick at the key; the shell's reset puts the glass back.
        EXPECT_EQ(g.host->handOvers(), handOvers + 1);
        EXPECT_EQ(g.host->winTicks(), winTicks + 1);
        EXPECT_EQ(magnifier->position(), start);
    } else {
        EXPECT_EQ(g.host->handOvers(), handOvers);
        EXPECT_EQ(g.host->winTicks(), winTicks);
        EXPECT_EQ(g.host->failTicks(), 0);
        EXPECT_NEAR(magnifier->position().x, target.x, 1e-5f) << "the magnifier stays where it was let go";
        EXPECT_NEAR(magnifier->position().y, target.y, 1e-5f);
        EXPECT_TRUE(magnifier->activeInHierarchy());
    }
}

INSTANTIATE_TEST_SUITE_P(Boundary, Level6Distance,
                         ::testing::Values(MagnifierCase{1.0f, true}, MagnifierCase{1.01f, false}), magnifierName);

TEST(Level6, ReleasingAnywhereButOnTheKeyLeavesTheLevelAsItIs) {
    Game g;
    g.choose("Level6");
    eng::Node* magnifier = g.find("Magnified");
    const eng::Vec3 start = magnifier->position();
    const eng::Vec3 away{-1.5f, 2.0f, 0};
    g.drag(start, away);
    g.rt.runSeconds(0.5);
    EXPECT_EQ(g.host->handOvers(), 0);
    EXPECT_EQ(magnifier->position(), away);
    // A new choice of the level resets it: the glass goes back to its spot.
    g.choose("Level6");
    EXPECT_EQ(magnifier->position(), start);
}

// ---- Level 6v2: rubbing out the ball as well as the weight never passes ----

struct DumbbellCase { uint64_t seed; bool ballToo; };
void PrintTo(const DumbbellCase& c, std::ostream* os) {
    *os << "seed " << c.seed << (c.ballToo ? ", weight and ball erased" : ", weight alone erased");
}
// Both parts are needed for a unique name: seeds 1 and 42 appear once with the ball and once
// without, as in "Seed1_BallToo" and "Seed1_WeightAlone".
std::string dumbbellName(const ::testing::TestParamInfo<DumbbellCase>& info) {
    return "Seed" + std::to_string(info.param.seed) + (info.param.ballToo ? "_BallToo" : "_WeightAlone");
}

class Level6v2Random : public ::testing::TestWithParam<DumbbellCase> {};

// The seed goes to the game before the level is chosen, so each case can be repeated exactly. The
// expected outcome depends on ballToo alone, so a result that changes with the seed fails here.
TEST_P(Level6v2Random, BothErasedAlwaysFailsWeightAloneWins) {
    const auto c = GetParam();
    Game g(c.seed);
    g.choose("Level6v2");
    eng::Node* weight = g.find("dumbbellLeft");
    eng::Node* ball = g.find("basketballBall");
    eng::Node* after = g.find("donbaysau");
    eraseShare(weight, 1.0);
    if (c.ballToo) eraseShare(ball, 1.0);
    g.tap(kEmptySpot);  // any release asks the level

    if (c.ballToo) {
        EXPECT_EQ(g.host->failTicks(), 1);
        EXPECT_EQ(erasedPixels(weight), 0) << "the weight comes back";
        EXPECT_EQ(erasedPixels(ball), 0) << "the ball comes back";
        // This wait is longer than the 1.1 + 2.0 = 3.1 seconds in which the winning branch sees
        // its hand-over, so a win that was wrongly started would have arrived by now.
        g.rt.runSeconds(3.5);
        EXPECT_EQ(g.host->handOvers(), 0);
        EXPECT_FALSE(after->activeSelf());
    } else {
        EXPECT_EQ(g.host->failTicks(), 0);
        EXPECT_EQ(g.host->winTicks(), 1);
        g.rt.runSeconds(1.1);
        EXPECT_TRUE(after->activeInHierarchy()) << "he lifts it a second after the tick";
        EXPECT_FALSE(g.find("donbaytruoc")->activeSelf());
        g.rt.runSeconds(2.0);
        EXPECT_EQ(g.host->handOvers(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Level6v2Random,
                         ::testing::Values(DumbbellCase{1, true}, DumbbellCase{2, true}, DumbbellCase{7, true},
                                           DumbbellCase{42, true}, DumbbellCase{1234, true},
                                           DumbbellCase{99991, true}, DumbbellCase{1, false},
                                           DumbbellCase{42, false}),
                         dumbbellName);

// The weight alone is erased here, so the failure comes from the share and not from the ball.
// Together with the test above it shows that 0.79 fails and 1.0 wins; the exact limit between them
// is not pinned down.
TEST(Level6v2, TooLittleOfTheWeightFailsAndRestores) {
    Game g;
    g.choose("Level6v2");
    eng::Node* weight = g.find("dumbbellLeft");
    eraseShare(weight, 0.79);
    g.tap(kEmptySpot);
    EXPECT_EQ(g.host->failTicks(), 1);
    EXPECT_EQ(erasedPixels(weight), 0);
    EXPECT_EQ(g.host->winTicks(), 0);
}

// ---- Level 7: both targets, either order, over any number of releases ----

TEST(Level7, ObjectsAloneHideAndStayHiddenUntilTheWordsAreErased) {
    // The level keeps what has been achieved between releases: a finished target is hidden and
    // stays so, while an unfinished one starts again. 0.75 is enough for the objects, but the
    // words need 0.80.
    Game g;
    g.choose("Level7");
    eng::Node* objects = g.find("ObjectsDelete");
    eng::Node* words = g.find("EreaseEveryThing");

    eraseShare(objects, 0.75);
    g.tap(kEmptySpot);
    EXPECT_FALSE(objects->activeSelf());
    EXPECT_TRUE(words->activeSelf());
    EXPECT_EQ(g.host->winTicks(), 0);

    // Later releases with the words only partly gone: the objects stay done, the words come back.
    for (double share : {0.0, 0.5, 0.79}) {
        // Each failed release brings the words back whole, so the shares do not add up: 0.5
        // followed by 0.79 is judged as 0.79 and still falls short.
        eraseShare(words, share);
        g.tap(kEmptySpot);
        EXPECT_FALSE(objects->activeSelf()) << share;
        EXPECT_TRUE(words->activeSelf()) << share;
        EXPECT_EQ(erasedPixels(words), 0) << share;
        EXPECT_EQ(g.host->winTicks(), 0) << share;
    }

    eraseShare(words, 0.80);
    g.tap(kEmptySpot);
    EXPECT_FALSE(words->activeSelf());
    EXPECT_EQ(g.host->winTicks(), 1);
    // The tick comes with the release, but the hand-over follows later, within these 1.6 seconds.
    g.rt.runSeconds(1.6);
    EXPECT_EQ(g.host->handOvers(), 1);
}

// Same targets in the opposite order. The objects must stay active and untouched when the words
// are finished first, and the tick must wait for the second target.
TEST(Level7, WordsFirstThenObjectsWins) {
    Game g;
    g.choose("Level7");
    eng::Node* objects = g.find("ObjectsDelete");
    eng::Node* words = g.find("EreaseEveryThing");

    eraseShare(words, 1.0);
    g.tap(kEmptySpot);
    EXPECT_FALSE(words->activeSelf());
    EXPECT_TRUE(objects->activeSelf());
    EXPECT_EQ(erasedPixels(objects), 0);
    EXPECT_EQ(g.host->winTicks(), 0);

    // 0.74 and 0.75 bracket the limit for the objects: the first leaves them active, the second
    // hides them and completes the level, as the words are already done.
    eraseShare(objects, 0.74);
    g.tap(kEmptySpot);
    EXPECT_TRUE(objects->activeSelf());
    EXPECT_EQ(g.host->winTicks(), 0);

    eraseShare(objects, 0.75);
    g.tap(kEmptySpot);
    EXPECT_FALSE(objects->activeSelf());
    EXPECT_EQ(g.host->winTicks(), 1);
}

TEST(Level7, AfterAResetBothTargetsCountAgain) {
    Game g;
    g.choose("Level7");
    eng::Node* objects = g.find("ObjectsDelete");
    eng::Node* words = g.find("EreaseEveryThing");
    // Read before anything is erased, as the reference for the live pixel count after the reset.
    const int objectPixels = objects->get<MaskFinger>()->countPixelHaveColor;

    eraseShare(objects, 1.0);
    g.tap(kEmptySpot);
    // Stops the test here if the objects were not finished, since the reset would then have no
    // progress to forget and the checks below would pass for the wrong reason.
    ASSERT_FALSE(objects->activeSelf());

    g.choose("Level7");  // choosing the level again resets it
    EXPECT_TRUE(objects->activeSelf());
    EXPECT_TRUE(words->activeSelf());
    EXPECT_EQ(erasedPixels(objects), 0);
    EXPECT_EQ(objects->get<MaskFinger>()->CountPixelColor(), objectPixels);

    // The words alone no longer win: the objects have to be rubbed out again.
    eraseShare(words, 1.0);
    g.tap(kEmptySpot);
    EXPECT_FALSE(words->activeSelf());
    EXPECT_TRUE(objects->activeSelf());
    EXPECT_EQ(g.host->winTicks(), 0);

    eraseShare(objects, 1.0);
    g.tap(kEmptySpot);
    EXPECT_EQ(g.host->winTicks(), 1);
}

// ---- Level 8: only the glass decides; rubbing the present is a wrong attempt ----

TEST(Level8, RubbingThePresentFailsAndRestoresBoth) {
    Game g;
    g.choose("Level8");
    eng::Node* glass = g.find("BrokenGlass");
    eng::Node* gift = g.find("Gifts");
    // The glass is half erased first, so that finding nothing erased on it afterwards proves a
    // restore and not merely an untouched sprite.
    eraseShare(glass, 0.5);
    g.play({{{"scrub", "Gifts"}, {"cover", 0.9}}});
    EXPECT_EQ(g.host->failTicks(), 1);
    EXPECT_EQ(erasedPixels(glass), 0);
    EXPECT_EQ(erasedPixels(gift), 0);
    EXPECT_TRUE(g.find("CryMinion")->activeSelf());
}

TEST(Level8, GlassAtNinetyPercentSwapsTheMinions) {
    Game g;
    g.choose("Level8");
    eng::Node* glass = g.find("BrokenGlass");
    g.rubTo(glass, 0.90);  // the release must follow a press on the glass
    EXPECT_EQ(g.host->winTicks(), 1);
    // The tick is there right after the release, but the swap of the minions is checked after a
    // short wait, as it may come later.
    g.rt.runSeconds(0.45);
    EXPECT_FALSE(g.find("CryMinion")->activeSelf());
    EXPECT_TRUE(g.find("SmileMinion")->activeSelf());
}

// ---- Level 9: every tap on the camera sends the policeman; the first arrival wins ----

class Level9Taps : public ::testing::TestWithParam<int> {};

// With two taps, two tweens move the same node. The first to arrive hands over, and the other must
// end with the level, or it would carry the policeman away from the start position that the reset
// has just restored.
TEST_P(Level9Taps, EachTapStartsATweenAndTheFirstArrivalHandsOverOnce) {
    const int taps = GetParam();
    Game g;
    g.choose("Level9");
    g.play({{{"press", "noThanksBtn"}}});
    eng::Node* camera = g.find("Camera");
    eng::Node* police = g.find("Police");
    const eng::Vec3 policeStart = police->localPosition();
    // A baseline, because the scene may already have tweens of its own. Two taps must give exactly
    // two more, so a second tap neither replaces the first run nor is ignored.
    const size_t tweensBefore = g.rt.scene.tweens.count();

    for (int i = 0; i < taps; ++i) g.tap(camera->position());
    EXPECT_EQ(g.rt.scene.tweens.count(), tweensBefore + taps);
    EXPECT_TRUE(g.rt.scene.tweens.isTweening(police));
    EXPECT_TRUE(g.find("ShowCamera")->activeInHierarchy());

    g.rt.runSeconds(1.5);
    EXPECT_EQ(g.host->handOvers(), 1) << "the hand-over ends the level, and the other run with it";
    EXPECT_EQ(g.host->winTicks(), 0) << "no win tick in this level";
    EXPECT_FALSE(g.rt.scene.tweens.isTweening(police));
    // Whatever the number of runs, the level is left as it started.
    EXPECT_EQ(police->localPosition(), policeStart);
    EXPECT_TRUE(police->activeSelf());
    EXPECT_FALSE(g.find("PoliceAndThrief")->activeSelf());
    EXPECT_FALSE(g.find("ShowCamera")->activeSelf());
}

// The suffix follows a slash in the full test name, so it may begin with a digit: "1Tap" and
// "2Taps".
INSTANTIATE_TEST_SUITE_P(SingleAndDouble, Level9Taps, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + (info.param == 1 ? "Tap" : "Taps");
                         });

TEST(Level9, TapsElsewhereDoNothing) {
    Game g;
    g.choose("Level9");
    g.play({{{"press", "noThanksBtn"}}});
    g.tap(g.find("Police")->position());
    g.tap(kEmptySpot);  // releases again with the police as the last pressed node
    // The same 1.5 seconds in which a tap on the camera leads to a hand-over, so a run started by
    // mistake would have finished.
    g.rt.runSeconds(1.5);
    EXPECT_EQ(g.host->handOvers(), 0);
    EXPECT_FALSE(g.find("ShowCamera")->activeSelf());
}

// ---- Level 9v2 and 9Hard: the erase thresholds ----

struct ThresholdCase { std::string level, sprite; double share; bool wins; int failTicks; };
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << c.level << " " << c.sprite << " erased to " << c.share << (c.wins ? ": wins" : ": fails");
}
// For example "Level9v2_CactusSpines_0_69_Fails". The level and sprite go in unchanged, so they
// may hold only characters allowed in test names.
std::string thresholdName(const ::testing::TestParamInfo<ThresholdCase>& info) {
    const ThresholdCase& c = info.param;
    return c.level + "_" + c.sprite + "_" + numberName(c.share) + (c.wins ? "_Wins" : "_Fails");
}

class ErasedShare : public ::testing::TestWithParam<ThresholdCase> {};

// The number of fail ticks is part of the case because the levels differ: too small a share gives
// a cross in Level9v2 but none in Level9Hard. Both bring the sprite back whole.
TEST_P(ErasedShare, WinsFromTheThresholdOnAndRestoresBelowIt) {
    const auto& c = GetParam();
    Game g;
    g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    g.rubTo(sprite, c.share);
    EXPECT_EQ(g.host->winTicks(), c.wins ? 1 : 0);
    EXPECT_EQ(g.host->failTicks(), c.failTicks);
    if (!c.wins) {
        EXPECT_EQ(erasedPixels(sprite), 0);
    }
}

// Each level has one case a hundredth below its limit and one on it, so a changed limit or a
// strict comparison makes a case fail.
INSTANTIATE_TEST_SUITE_P(Levels, ErasedShare,
                         ::testing::Values(ThresholdCase{"Level9v2", "CactusSpines", 0.69, false, 1},
                                           ThresholdCase{"Level9v2", "CactusSpines", 0.70, true, 0},
                                           ThresholdCase{"Level9Hard", "snailBody", 0.89, false, 0},
                                           ThresholdCase{"Level9Hard", "snailBody", 0.90, true, 0}),
                         thresholdName);

TEST(Level9Hard, TheShellRollsToTheFinishAndComesBackOnReset) {
    Game g;
    g.choose("Level9Hard");
    eng::Node* shell = g.find("snailShell");
    const eng::Vec3 start = shell->localPosition();
    // The finish is taken in world coordinates and compared with the shell's world position, which
    // holds whatever the parents of the two nodes are. The start is kept as a local position
    // because that is what the reset is checked against.
    const eng::Vec3 finish = g.find("posEnd")->position();
    eraseShare(g.find("snailBody"), 1.0);
    g.tap(kEmptySpot);
    // This moment must lie after the end of the roll and before the hand-over, whose reset moves
    // the shell back to the start. A change to either timing in the level needs a new wait here.
    g.rt.runSeconds(1.6);
    EXPECT_NEAR(shell->position().x, finish.x, 1e-4f);
    EXPECT_NEAR(shell->position().y, finish.y, 1e-4f);
    EXPECT_FALSE(shell->get<eng::Animation>()->enabled()) << "switched off when the roll ends";
    g.rt.runSeconds(1.0);
    EXPECT_EQ(g.host->handOvers(), 1);
    EXPECT_EQ(shell->localPosition(), start);
    EXPECT_EQ(shell->localRotation(), 0);
}

TEST(Level9Hard, LeavingDuringTheRollLeavesTheShellAtTheStart) {
    Game g;
    g.choose("Level9Hard");
    eng::Node* shell = g.find("snailShell");
    const eng::Vec3 start = shell->localPosition();
    eraseShare(g.find("snailBody"), 1.0);
    g.tap(kEmptySpot);
    g.rt.runSeconds(0.9);  // the roll is under way
    // Proves that the roll has really begun; otherwise finding the shell at its start later would
    // say nothing about leaving in the middle.
    ASSERT_NE(shell->localPosition(), start);
    g.choose("Level9v2");
    // With the 0.9 seconds before, this makes 2.9, more than the 2.6 in which a full run hands
    // over. A tween or delayed hand-over that outlived the level change would show.
    g.rt.runSeconds(2.0);
    EXPECT_EQ(shell->localPosition(), start);
    EXPECT_EQ(g.host->handOvers(), 0);
    g.choose("Level9Hard");
    // Coming back must not resume the old roll, so the shell gets time to move before its position
    // is checked again.
    g.rt.runSeconds(0.5);
    EXPECT_EQ(shell->localPosition(), start);
}

}  // namespace
