// Levels 57 to 61 (the belly pulled away from mum, the spotty face, the ghost behind the
// mirror, the parachute in the backpack, the girl behind the fire) on the real main scene,
// through the real input path.
#include <gtest/gtest.h>

#include <algorithm>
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

void expectNear(eng::Vec3 a, eng::Vec3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// The dialog's next button; a level last in the play order leads to the end-of-game dialog,
// closed by its own button.
void leaveWonLevel(harness::LevelGame& game) {
    game.leaveCompletedLevel();
    if (game.live("closeEndGameBtn")) game.play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
}

// ---- Level 57: how far the belly was pulled from mum when the finger lifts ----

struct PullCase {
    const char* name;
    float distance;  // world units from mum along X; 0 = left where it was
    bool moved;      // the belly left its place
    bool wins;
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name << " (" << c.distance << " from mum)"; }
std::string pullName(const ::testing::TestParamInfo<PullCase>& info) { return info.param.name; }

class Level57Pull : public harness::LevelTest, public ::testing::WithParamInterface<PullCase> {};

TEST_P(Level57Pull, OnlyStrictlyMoreThanTwoUnitsWinsAndAShortPullSlidesBack) {
    const PullCase c = GetParam();
    choose("Level57");
    eng::Node* stomach = find("stomach");
    eng::Node* mom = find("mom");
    eng::Node* son = find("son");
    const eng::Vec3 home = stomach->localPosition();
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();

    if (c.moved) {
        stomach->setPosition(mom->position() + eng::Vec3{c.distance, 0, 0});
        ASSERT_EQ(StaticFunction::GetDistanceByMagnitude(mom, stomach), c.distance) << "the case's distance is exact";
    }
    // The release's own frame already moves a belly that slides back.
    const eng::Vec3 releasedAt = stomach->localPosition();
    const eng::Vec3 releasedAtWorld = stomach->position();
    if (c.moved)
        tap({2.6f, 2.0f, 0});  // a release off every collider: each release checks
    else
        tapOn(stomach);  // pressed and let go where it lies

    if (c.wins) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        expectNear(winSignAt(), mom->position(), "the tick is at mum");
        EXPECT_EQ(host->failTicks(), fails);
        waitSeconds(0.15);
        EXPECT_EQ(stomach->localPosition(), releasedAt) << "the belly waits 0.2 s before it flies";
        waitSeconds(1.15);
        EXPECT_FALSE(stomach->activeSelf()) << "the belly has landed";
        EXPECT_TRUE(son->activeSelf()) << "and the baby is in the crib";
        expectNear(stomach->position(), find("pointBorn")->position(), 1e-3f, "it flew to pointBorn");
        EXPECT_EQ(host->handOvers(), handOvers);
        waitSeconds(1.0);
        EXPECT_EQ(host->handOvers(), handOvers + 1) << "complete after the level's delay";
        return;
    }
    EXPECT_EQ(host->winTicks(), wins);
    EXPECT_FALSE(son->activeSelf());
    if (!c.moved) {
        EXPECT_EQ(host->failTicks(), fails) << "a belly left in place says nothing";
        EXPECT_FALSE(rt.scene.tweens.isTweening(stomach));
    } else {
        EXPECT_EQ(host->failTicks(), fails + 1);
        expectNear(failSignAt(), releasedAtWorld, "the cross is at the belly");
        waitSeconds(0.25);
        const eng::Vec3 mid = stomach->localPosition();
        EXPECT_LT(mid.x, releasedAt.x) << "on its way back";
        EXPECT_GT(mid.x, home.x + 1e-3f) << "not back yet: the slide takes half a second";
        waitSeconds(0.3);
        expectNear(stomach->localPosition(), home, 1e-5f, "back at its place");
    }
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->failTicks(), fails + (c.moved ? 1 : 0)) << "one cross per release";
}

INSTANTIATE_TEST_SUITE_P(Level57, Level57Pull,
                         ::testing::Values(PullCase{"LeftInPlace", 0, false, false},
                                           PullCase{"OneUnit", 1.0f, true, false},
                                           PullCase{"ExactlyTwo", 2.0f, true, false},
                                           PullCase{"JustOverTwo", 2.0625f, true, true}),
                         pullName);

// Leaving while the belly is in the air: nothing of the won state is there on the next visit,
// and the completion the win had started never comes.
using Level57Leave = harness::LevelTest;

TEST_F(Level57Leave, LeftMidFlightTheNextVisitStartsWithTheBellyOnMum) {
    choose("Level57");
    eng::Node* stomach = find("stomach");
    eng::Node* son = find("son");
    const eng::Vec3 home = stomach->localPosition();
    const int handOvers = host->handOvers();
    drag(stomach->position(), find("Crib")->position());
    waitSeconds(0.6);
    ASSERT_TRUE(rt.scene.tweens.isTweening(stomach)) << "the belly is flying";

    choose("Level58");
    waitSeconds(2);
    choose("Level57");
    EXPECT_TRUE(stomach->activeSelf());
    EXPECT_FALSE(son->activeSelf());
    EXPECT_FALSE(rt.scene.tweens.isTweening(stomach));
    EXPECT_EQ(stomach->localPosition(), home);
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), handOvers) << "the old win does not complete the new visit";
    EXPECT_EQ(stomach->localPosition(), home);
}

// ---- Levels 58 to 61: the share needed, reached exactly or missed by one pixel ----

struct ShareCase {
    const char* level;
    const char* sprite;
    float percent;
    const char* tickAt;   // node of both signs; null: no cross, and the shell takes over at once
    eng::Vec3 emptySpot;  // in the play area, on no collider
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level << " " << c.sprite << " " << c.percent << " %"; }
std::string shareName(const ::testing::TestParamInfo<ShareCase>& info) { return info.param.level; }

class Levels58To61Share : public harness::LevelTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Levels58To61Share, OnePixelShortIsSilentOrACrossAndTheExactShareWins) {
    const ShareCase c = GetParam();
    choose(c.level);
    MaskFinger* m = mask(c.sprite);
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    const int needed = pixelsFor(m, c.percent);

    eraseTo(m, needed - 1);
    tap(c.emptySpot);
    EXPECT_EQ(host->failTicks(), fails + (c.tickAt ? 1 : 0));
    if (c.tickAt) expectNear(failSignAt(), find(c.tickAt)->position(), std::string("the cross is at ") + c.tickAt);
    EXPECT_TRUE(pristine(m)) << "a short stroke gives the whole sprite back";
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_EQ(host->winTicks(), wins);

    eraseTo(m, needed);
    tap(c.emptySpot);
    EXPECT_EQ(host->failTicks(), fails + (c.tickAt ? 1 : 0));
    if (c.tickAt) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        expectNear(winSignAt(), find(c.tickAt)->position(), std::string("the tick is at ") + c.tickAt);
        EXPECT_EQ(host->handOvers(), handOvers) << "the level waits before it completes";
        waitSeconds(3);
    } else {
        EXPECT_EQ(host->winTicks(), wins) << "no tick: the shell takes over at once";
    }
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels58To61, Levels58To61Share,
    ::testing::Values(ShareCase{"Level58", "Acne", 90, "Girl", {2.8f, 1.5f, 0}},
                      ShareCase{"Level59", "Miorror", 80, nullptr, {-2.5f, 0.5f, 0}},
                      ShareCase{"Level60", "Balo", 80, nullptr, {2.5f, -1.5f, 0}},
                      ShareCase{"Level61", "Fire", 85, nullptr, {2.5f, 1.0f, 0}}),
    shareName);

// ---- Levels 59 to 61: the hand-over hides the level, whose reset runs in the same call ----

struct HandOverCase {
    const char* level;
    const char* sprite;
    std::vector<std::string> shown;   // live again at once
    std::vector<std::string> hidden;  // the won state's nodes, switched off again
};
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.level; }
std::string handOverName(const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.level; }

class Levels59To61HandOver : public harness::LevelTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(Levels59To61HandOver, TheWonStateIsUndoneBeforeItIsDrawnAndTheNextVisitIsFresh) {
    const HandOverCase c = GetParam();
    choose(c.level);
    const int handOvers = host->handOvers();
    rubTo(find(c.sprite), 1.0);
    ASSERT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_FALSE(level->activeInHierarchy()) << "the shell hid the level";
    EXPECT_NE(live("goNextLvlBtn"), nullptr);
    EXPECT_TRUE(pristine(mask(c.sprite)));
    for (const std::string& n : c.shown) EXPECT_TRUE(find(n)->activeSelf()) << n;
    for (const std::string& n : c.hidden) EXPECT_FALSE(find(n)->activeSelf()) << n;

    leaveWonLevel(*this);
    choose(c.level);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_TRUE(pristine(mask(c.sprite)));
    for (const std::string& n : c.shown) EXPECT_TRUE(find(n)->activeInHierarchy()) << n;
    for (const std::string& n : c.hidden) EXPECT_FALSE(find(n)->activeInHierarchy()) << n;
}

INSTANTIATE_TEST_SUITE_P(
    Levels59To61, Levels59To61HandOver,
    ::testing::Values(HandOverCase{"Level59", "Miorror", {"Miorror", "Girl"}, {"ScareGirl"}},
                      HandOverCase{"Level60", "Balo", {"Balo", "FallingMan"}, {"SafeMan"}},
                      HandOverCase{"Level61", "Fire", {"Fire", "Girl"}, {}}),
    handOverName);

// ---- Level 60: the glide runs on behind the dialog; the parachute waits on the next visit ----

struct GlideCase {
    const char* name;
    double secondsBehindTheDialog;
    bool stillGliding;  // when the player comes back
};
void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }
std::string glideName(const ::testing::TestParamInfo<GlideCase>& info) { return info.param.name; }

class Level60Glide : public harness::LevelTest, public ::testing::WithParamInterface<GlideCase> {};

TEST_P(Level60Glide, TheNextVisitStartsWithTheParachuteAtItsPlace) {
    const GlideCase c = GetParam();
    choose("Level60");
    eng::Node* safe = find("SafeMan");
    const eng::Vec3 start = safe->position();
    rubTo(find("Balo"), 1.0);
    ASSERT_FALSE(level->activeInHierarchy());
    EXPECT_FALSE(safe->activeSelf()) << "the reset in the hand-over hid it";
    EXPECT_TRUE(rt.scene.tweens.isTweening(safe)) << "the glide belongs to no one and runs on";

    waitSeconds(c.secondsBehindTheDialog);
    EXPECT_LT(safe->position().y, start.y) << "the hidden parachute went on gliding";
    EXPECT_GE(safe->position().y, -2.5f - 1e-4f);
    leaveWonLevel(*this);
    ASSERT_EQ(rt.scene.tweens.isTweening(safe), c.stillGliding);
    choose("Level60");
    EXPECT_FALSE(rt.scene.tweens.isTweening(safe));
    EXPECT_EQ(safe->position(), start);
    EXPECT_FALSE(safe->activeInHierarchy());
    waitSeconds(3.5);
    EXPECT_EQ(safe->position(), start) << "nothing left over moves it";
}

INSTANTIATE_TEST_SUITE_P(Level60, Level60Glide,
                         ::testing::Values(GlideCase{"BackWhileItGlides", 0.5, true},
                                           GlideCase{"BackAfterItLanded", 4.0, false}),
                         glideName);

// ---- Level 61: the bounce, seen with the shell out of the way, and its end on reset ----

// The won state is otherwise undone in the hand-over, before a frame of it runs.
class WithoutTheShell {
public:
    WithoutTheShell() : saved_(Mn_Main_UI::instance.get()) { Mn_Main_UI::instance = nullptr; }
    ~WithoutTheShell() { Mn_Main_UI::instance = saved_; }

private:
    Mn_Main_UI* saved_;
};

using Level61Bounce = harness::LevelTest;

TEST_F(Level61Bounce, SheBouncesBetweenFixedHeightsUntilTheResetStopsHerWhereSheStood) {
    choose("Level61");
    eng::Node* girl = find("Girl");
    eng::Node* fire = find("Fire");
    const eng::Vec3 start = girl->position();
    Level* script = level->get<Level>();
    ASSERT_NE(script, nullptr);
    {
        WithoutTheShell noShell;
        script->HandleWin(nullptr);
        EXPECT_FALSE(fire->activeSelf());
        float top = -100, bottom = 100;
        for (int frame = 0; frame < 90 * 3; ++frame) {
            rt.step();
            top = std::max(top, girl->position().y);
            bottom = std::min(bottom, girl->position().y);
            EXPECT_EQ(girl->position().x, start.x);
        }
        // Absolute heights: three seconds of bounces never drift past them.
        EXPECT_NEAR(top, 0.5f, 1e-3f);
        EXPECT_NEAR(bottom, -0.5f, 1e-3f);
        EXPECT_TRUE(rt.scene.tweens.isTweening(girl)) << "still bouncing";
        script->ResetLevel();
    }
    EXPECT_FALSE(rt.scene.tweens.isTweening(girl));
    EXPECT_EQ(girl->position(), start);
    EXPECT_TRUE(fire->activeSelf());
    EXPECT_TRUE(pristine(mask("Fire")));
    waitSeconds(1.5);
    EXPECT_EQ(girl->position(), start) << "the bounce is over";
}

// Through the game: the hand-over's reset ends the bounce before it starts.
TEST_F(Level61Bounce, AfterTheHandOverSheStandsStill) {
    choose("Level61");
    eng::Node* girl = find("Girl");
    const eng::Vec3 start = girl->position();
    const int handOvers = host->handOvers();
    rubTo(find("Fire"), 1.0);
    ASSERT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_FALSE(rt.scene.tweens.isTweening(girl));
    waitSeconds(2);
    EXPECT_EQ(girl->position(), start);
}

}  // namespace
