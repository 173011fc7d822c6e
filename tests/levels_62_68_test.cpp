// Levels 62 to 65 and 68 (the girl in the sea, the square wheel, the werewolf, the taped bone,
// the umbrella that rains) on the real main scene, through the real input path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/anim.h"
#include "engine/core/runtime.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;
using harness::eraseTo;

using harness::erasedCount;
using harness::eraseExactly;
using harness::pixelsFor;
using harness::pristine;

void leaveByHome(harness::LevelGame& g) {
    g.play(nlohmann::json::parse(R"([{"press": "homeButton"}])"));
}

// ---- The share needed, reached exactly or missed by one pixel ----

struct ShareCase {
    const char* level;
    const char* sprite;   // the sprite the win rule measures
    float percent;
    bool failTick;        // a short stroke shows a cross at the level node
    bool oneStroke;       // a short stroke gives the sprite back (else what was rubbed stays)
    const char* winTick;  // node of the right-answer sign; null: no sign, the level hands over itself
    double handOverAfter; // seconds from the winning release to the hand-over
    eng::Vec3 emptySpot;  // in the play area, on no collider and no erasable sprite
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level << " " << c.sprite << " " << c.percent << " %"; }
std::string shareName(const ::testing::TestParamInfo<ShareCase>& info) { return info.param.level; }

class Levels62To68Share : public harness::LevelTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Levels62To68Share, OnePixelShortIsWrongAndTheExactShareWins) {
    const ShareCase c = GetParam();
    eng::Node* level = choose(c.level);
    MaskFinger* m = mask(c.sprite);
    // A first press, so the release guard has seen one (on the sprite a dab of level 65's tape
    // would already win); then the sprite is put back as the level started.
    tap(c.emptySpot);
    waitSeconds(0.5);
    m->ResetTexture();
    ASSERT_TRUE(pristine(m));

    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    const int needed = pixelsFor(m, c.percent);
    eraseTo(m, needed - 1);
    tap(c.emptySpot);
    EXPECT_EQ(host->failTicks(), fails + (c.failTick ? 1 : 0));
    if (c.failTick) expectNear(failSignAt(), level->position(), "the cross is at the level node");
    if (c.oneStroke)
        EXPECT_TRUE(pristine(m)) << "a short stroke gives the whole sprite back";
    else
        EXPECT_EQ(erasedCount(m), needed - 1) << "what was rubbed off stays for the next stroke";
    waitSeconds(c.handOverAfter + 1);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->winTicks(), wins);

    eraseTo(m, needed);
    tap(c.emptySpot);
    if (c.winTick) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        expectNear(winSignAt(), level->find(c.winTick)->position(), std::string("the tick is at ") + c.winTick);
    } else {
        EXPECT_EQ(host->winTicks(), wins) << "no tick before the shell takes over";
    }
    if (c.handOverAfter > 0) {
        waitSeconds(c.handOverAfter - 0.05);
        EXPECT_EQ(host->handOvers(), handOvers) << "too early";
        waitSeconds(0.1);
    }
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "one win, one hand-over";
    EXPECT_EQ(host->failTicks(), fails + (c.failTick ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Levels62To68, Levels62To68Share,
    ::testing::Values(ShareCase{"Level62", "SeaGirl", 85, false, true, nullptr, 0, {0.0f, 2.4f, 0}},
                      ShareCase{"Level63", "Box", 85, false, true, nullptr, 0, {0.0f, 2.0f, 0}},
                      ShareCase{"Level64", "Cloud", 85, false, true, nullptr, 0.65, {-2.5f, -0.5f, 0}},
                      ShareCase{"Level65", "tape", 20, false, false, "bowl", 3, {2.5f, 2.2f, 0}},
                      ShareCase{"Level68", "umbrella", 90, true, true, "Level68", 1.5, {2.5f, 0.0f, 0}}),
    shareName);

// ---- Levels 62 and 63: the shell takes over at once, and the reset undoes the won state ----

struct AtOnceCase {
    const char* level;
    const char* sprite;
    std::vector<const char*> activeAfter;    // the start state the hand-over's reset gives back
    std::vector<const char*> inactiveAfter;
    const char* mover;                       // a node the won state sets walking; null: none
};
void PrintTo(const AtOnceCase& c, std::ostream* os) { *os << c.level; }
std::string atOnceName(const ::testing::TestParamInfo<AtOnceCase>& info) { return info.param.level; }

class Levels62And63AtOnce : public harness::LevelTest, public ::testing::WithParamInterface<AtOnceCase> {
protected:
    void expectStartState(const AtOnceCase& c, eng::Vec3 home, const std::string& when) {
        SCOPED_TRACE(when);
        for (const char* n : c.activeAfter) EXPECT_TRUE(find(n)->activeSelf()) << n;
        for (const char* n : c.inactiveAfter) EXPECT_FALSE(find(n)->activeSelf()) << n;
        EXPECT_TRUE(pristine(mask(c.sprite)));
        if (c.mover) {
            EXPECT_FALSE(rt.scene.tweens.isTweening(find(c.mover))) << "the walk outlived the reset";
            EXPECT_EQ(find(c.mover)->position(), home);
        }
    }
};

TEST_P(Levels62And63AtOnce, TheReleaseHandsOverAndTheNextVisitStartsAfresh) {
    const AtOnceCase c = GetParam();
    choose(c.level);
    const eng::Vec3 home = c.mover ? find(c.mover)->position() : eng::Vec3{};
    expectStartState(c, home, "at the start");
    const int wins = host->winTicks(), fails = host->failTicks(), handOvers = host->handOvers();

    rubTo(find(c.sprite), 1.0);
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "the release itself hands over";
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_NE(live("goNextLvlBtn"), nullptr) << "the level-complete dialog is up";
    expectStartState(c, home, "right after the hand-over");
    // Longer than the walk would take, were it still running behind the dialog.
    waitSeconds(5);
    expectStartState(c, home, "behind the dialog");

    leaveCompletedLevel();
    choose(c.level);
    expectStartState(c, home, "on the next visit");
}

INSTANTIATE_TEST_SUITE_P(
    Levels62And63, Levels62And63AtOnce,
    ::testing::Values(AtOnceCase{"Level62", "SeaGirl", {"SeaGirl"}, {"PlayGirl"}, nullptr},
                      AtOnceCase{"Level63", "Box", {"Box"}, {"Circle"}, "MoveMan"}),
    atOnceName);

// ---- Level 64: staged, then the shell ----

using Level64Moon = harness::LevelTest;

TEST_F(Level64Moon, TheWolfShowsAfterHalfASecondAndTheShellTakesOverAfter065) {
    choose("Level64");
    eng::Node* cloud = find("Cloud");
    eng::Node* manWolf = find("ManWolf");
    eng::Node* wereWolf = find("WereWolf");
    eng::Node* person = find("Person");
    eng::Node* runMan = find("RunMan");
    EXPECT_FALSE(wereWolf->activeSelf());
    EXPECT_FALSE(runMan->activeSelf());
    const int handOvers = host->handOvers(), wins = host->winTicks();

    rubTo(cloud, 1.0);
    EXPECT_FALSE(cloud->activeSelf());
    EXPECT_FALSE(manWolf->activeSelf());
    EXPECT_FALSE(wereWolf->activeSelf());
    waitSeconds(0.45);
    EXPECT_FALSE(wereWolf->activeSelf()) << "too early";
    // A release while it waits starts nothing more: the cloud's script is gone with the cloud.
    tap(eng::Vec3{0.7f, 1.6f, 0});
    waitSeconds(0.05);
    EXPECT_TRUE(wereWolf->activeSelf());
    EXPECT_TRUE(person->activeSelf());
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(0.15);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->winTicks(), wins) << "no tick in this level";
    // The hand-over hid the level, and its reset gave the start state back.
    EXPECT_TRUE(cloud->activeSelf());
    EXPECT_TRUE(pristine(mask("Cloud")));
    EXPECT_TRUE(manWolf->activeSelf());
    EXPECT_FALSE(wereWolf->activeSelf());
    EXPECT_TRUE(person->activeSelf());
    EXPECT_FALSE(runMan->activeSelf());
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "one win, one hand-over";
}

TEST_F(Level64Moon, LeavingBeforeTheWolfShowsCancelsTheRest) {
    choose("Level64");
    const int handOvers = host->handOvers();
    rubTo(find("Cloud"), 1.0);
    waitSeconds(0.3);
    leaveByHome(*this);
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers) << "the staged hand-over outlived the level";
    EXPECT_FALSE(find("WereWolf")->activeSelf());
    EXPECT_FALSE(find("RunMan")->activeSelf());

    choose("Level64");
    EXPECT_TRUE(find("Cloud")->activeSelf());
    EXPECT_TRUE(find("ManWolf")->activeSelf());
    EXPECT_TRUE(find("Person")->activeSelf());
    EXPECT_TRUE(pristine(mask("Cloud")));
    waitSeconds(1);
    EXPECT_FALSE(find("WereWolf")->activeSelf());
    EXPECT_EQ(host->handOvers(), handOvers);
}

// ---- Level 65: the tape adds up; the dog and the bowl come back ----

using Level65Bone = harness::LevelTest;

TEST_F(Level65Bone, TwoStrokesOfTwelvePercentWinOnTheSecondRelease) {
    choose("Level65");
    MaskFinger* tape = mask("tape");
    MaskFinger* dog = mask("dog");
    MaskFinger* bowl = mask("bowl");
    const int wins = host->winTicks(), fails = host->failTicks();

    // The first stroke also rubs some of the dog and the bowl: they come back, the tape does not.
    // Pressed beside the tape: a dab of the brush on that thin strip is more than 12 %.
    const eng::Vec2 at = screenAt(eng::Vec3{2.5f, 2.2f, 0});
    rt.scene.input.pointerDown(at);
    rt.step();
    eraseTo(tape, pixelsFor(tape, 12));
    eraseExactly(dog, 800);
    eraseExactly(bowl, 400);
    rt.scene.input.pointerUp(at);
    rt.step();
    EXPECT_TRUE(pristine(dog));
    EXPECT_TRUE(pristine(bowl));
    EXPECT_EQ(erasedCount(tape), pixelsFor(tape, 12));
    EXPECT_EQ(host->failTicks(), fails) << "no cross in this level";
    waitSeconds(1);
    EXPECT_EQ(host->winTicks(), wins);

    rt.scene.input.pointerDown(at);
    rt.step();
    eraseExactly(tape, pixelsFor(tape, 12));
    rt.scene.input.pointerUp(at);
    rt.step();
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), find("bowl")->position(), "the tick is at the bowl");
}

TEST_F(Level65Bone, TheBoneDropsIntoTheBowlThenTheDogEatsAndTheNextVisitStartsAfresh) {
    choose("Level65");
    eng::Node* bone = find("bone");
    eng::Node* dog = find("dog");
    eng::Node* endDog = find("endLevelDog");
    const eng::Vec3 boneHome = bone->localPosition(), dogHome = dog->localPosition();
    const int handOvers = host->handOvers();
    EXPECT_FALSE(endDog->activeSelf());

    rubTo(find("tape"), 0.3);
    waitSeconds(0.45);
    EXPECT_TRUE(dog->activeSelf()) << "the won state waits half a second";
    waitSeconds(0.1);
    EXPECT_FALSE(dog->activeSelf());
    EXPECT_TRUE(endDog->activeSelf());
    EXPECT_TRUE(rt.scene.tweens.isTweening(bone));
    auto* anim = endDog->get<eng::Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->isPlaying()) << "the dog eats once the bone has landed";
    waitSeconds(1.0);
    EXPECT_NEAR(bone->position().y, -1.5f, 1e-4f);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_EQ(anim->current(), "Dog_Anim");
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);

    leaveCompletedLevel();
    choose("Level65");
    EXPECT_EQ(bone->localPosition(), boneHome);
    EXPECT_EQ(dog->localPosition(), dogHome);
    EXPECT_TRUE(dog->activeSelf());
    EXPECT_FALSE(endDog->activeSelf());
    EXPECT_TRUE(pristine(mask("tape")));
}

// Leaving while the bone falls ends the fall; the dog rubbed in the winning stroke is whole again.
TEST_F(Level65Bone, LeavingMidFallPutsTheBoneBackAndStopsIt) {
    choose("Level65");
    eng::Node* bone = find("bone");
    const eng::Vec3 boneHome = bone->localPosition();
    MaskFinger* tape = mask("tape");
    MaskFinger* dog = mask("dog");
    const int handOvers = host->handOvers();

    const eng::Vec2 at = screenAt(find("tape")->get<eng::SpriteRenderer>()->worldBounds().center());
    rt.scene.input.pointerDown(at);
    rt.step();
    eraseTo(tape, pixelsFor(tape, 30));
    eraseExactly(dog, 800);
    rt.scene.input.pointerUp(at);
    rt.step();
    waitSeconds(0.9);
    ASSERT_TRUE(rt.scene.tweens.isTweening(bone)) << "the bone is on its way";
    leaveByHome(*this);
    EXPECT_FALSE(rt.scene.tweens.isTweening(bone));
    EXPECT_EQ(bone->localPosition(), boneHome);
    waitSeconds(3);
    EXPECT_EQ(bone->localPosition(), boneHome);
    EXPECT_EQ(host->handOvers(), handOvers);

    choose("Level65");
    EXPECT_EQ(bone->localPosition(), boneHome);
    EXPECT_TRUE(pristine(dog)) << "the dog came back rubbed";
    EXPECT_TRUE(pristine(tape));
    EXPECT_FALSE(find("endLevelDog")->activeSelf());
}

// ---- Level 68: the rain stops, and comes back next time ----

using Level68Umbrella = harness::LevelTest;

TEST_F(Level68Umbrella, TheRainStopsHalfASecondAfterTheWinAndIsBackOnTheNextVisit) {
    choose("Level68");
    eng::Node* rain = find("Rain");
    rubTo(find("umbrella"), 1.0);
    waitSeconds(0.45);
    EXPECT_TRUE(rain->activeSelf());
    waitSeconds(0.1);
    EXPECT_FALSE(rain->activeSelf());
    waitSeconds(1.5);
    leaveCompletedLevel();
    // Last in the play order, the way on may be the end-of-game dialog and its main-menu button.
    if (live("closeEndGameBtn")) play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
    choose("Level68");
    EXPECT_TRUE(find("Rain")->activeSelf());
    EXPECT_TRUE(pristine(mask("umbrella")));
}

}  // namespace
