// Levels 27 to 32 on the real main scene, driven through the real input path.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/draw/sprite.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::pristine;
using Game = harness::LevelGame;

// One stroke on `sprite` that leaves exactly `pixels` of it erased when the finger lifts: the
// press lands on the sprite (so it is the pressed node), the brush's first dab is put back and
// exactly that many pixels are rubbed while the finger is still down.
void strokeErasing(Game& g, eng::Node* sprite, int pixels) {
    MaskFinger* m = sprite->get<MaskFinger>();
    ASSERT_NE(m, nullptr) << sprite->name;
    const eng::Vec2 at = g.screenAt(sprite->get<eng::SpriteRenderer>()->worldBounds().center());
    g.rt.scene.input.pointerDown(at);
    g.rt.step();
    m->ResetTexture();
    harness::eraseExactly(m, pixels);
    ASSERT_EQ(harness::erasedCount(m), pixels);
    g.rt.scene.input.pointerUp(at);
    g.rt.step();
}

// ---- The erase levels: the share the level names wins exactly, one pixel less does not ----

struct ShareCase {
    const char* level;
    const char* sprite;    // the sprite the level tests
    float percent;         // the share it needs (level 27: its scene's `percent`)
    const char* failAt;    // where the wrong-answer sign shows; nullptr: no sign at all
    const char* winAt;     // where the right-answer sign shows; nullptr: the level node
    const char* trap;      // another erasable sprite a failed check restores; may be nullptr
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.level << " rubbing " << c.sprite; }
std::string shareName(const ::testing::TestParamInfo<ShareCase>& info) { return info.param.level; }

class Level27to31Share : public ::testing::TestWithParam<ShareCase> {};

TEST_P(Level27to31Share, OnePixelShortFailsAsWrittenAndTheExactShareWins) {
    const ShareCase c = GetParam();
    Game g;
    eng::Node* level = g.choose(c.level);
    eng::Node* sprite = g.find(c.sprite);
    eng::Node* trap = c.trap ? g.find(c.trap) : nullptr;
    eng::Node* failAt = c.failAt ? (std::string(c.failAt) == c.level ? level : g.find(c.failAt)) : nullptr;
    eng::Node* winAt = c.winAt ? g.find(c.winAt) : level;
    const float percent = c.percent;
    MaskFinger* m = sprite->get<MaskFinger>();
    const int needed = harness::pixelsFor(m, percent);
    const float timeToGo = level->get<Level>()->timeToGoNextLevel;

    if (trap) harness::eraseShare(trap, 0.5);
    strokeErasing(g, sprite, needed - 1);
    EXPECT_TRUE(pristine(m)) << "a failed stroke gives the whole sprite back";
    if (trap) {
        EXPECT_TRUE(pristine(trap->get<MaskFinger>())) << c.trap << " comes back with it";
    }
    if (failAt) {
        EXPECT_EQ(g.host->failTicks(), 1);
        EXPECT_EQ(Game::failSignAt(), failAt->position());
    } else {
        EXPECT_EQ(g.host->failTicks(), 0) << "this level fails without a sign";
    }
    g.waitSeconds(timeToGo + 1.0);
    EXPECT_EQ(g.host->winTicks(), 0);
    EXPECT_EQ(g.host->handOvers(), 0);

    strokeErasing(g, sprite, needed);
    EXPECT_EQ(g.host->winTicks(), 1) << "exactly " << percent << " % wins";
    EXPECT_EQ(Game::winSignAt(), winAt->position());
    g.waitSeconds(timeToGo + 1.0);
    EXPECT_EQ(g.host->handOvers(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Level27to31Share,
    ::testing::Values(ShareCase{"Level27", "water", 80, nullptr, "girl", "beo"},
                      ShareCase{"Level28", "right", 30, "posTick", "posTick", "homeless"},
                      ShareCase{"Level29", "ice", 50, "Level29", nullptr, nullptr},
                      ShareCase{"Level30", "pizza", 10, "Level30", nullptr, nullptr},
                      ShareCase{"Level31", "ObjectsDelete", 90, nullptr, nullptr, "turtle"}),
    shareName);

// The turtle is no part of level 31's reset: a winning stroke that rubbed it as well must not
// leave it rubbed for the next visit.
TEST(Level31, ATurtleRubbedByTheWinningStrokeIsWholeOnTheNextVisit) {
    Game g;
    g.choose("Level31");
    eng::Node* turtle = g.find("turtle");
    MaskFinger* rubbish = g.mask("ObjectsDelete");
    harness::eraseShare(turtle, 0.5);
    strokeErasing(g, g.find("ObjectsDelete"), rubbish->countPixelHaveColor);
    EXPECT_EQ(g.host->winTicks(), 1);
    g.waitSeconds(0.6);
    EXPECT_FALSE(turtle->activeSelf());
    EXPECT_TRUE(g.find("turtleAnim")->activeInHierarchy());

    g.choose("Level31");
    EXPECT_TRUE(turtle->activeInHierarchy());
    EXPECT_TRUE(pristine(turtle->get<MaskFinger>()));
    EXPECT_TRUE(pristine(rubbish));
    EXPECT_FALSE(g.find("turtleAnim")->activeSelf());
}

// ---- Level 32: the batteries count within disCheck of the remote; the bare screen is a trap ----

constexpr float kDisCheck = 1.0f;  // the scene's catch distance, world units

// Press on the batteries, move them so they lie `offset` (world units, along X) from the
// remote, and let go there. The drag's float round trip through the screen is taken out on the
// held frame, so a boundary case lands exactly on its distance.
void dropPinsAt(Game& g, float offset) {
    eng::Node* pins = g.find("allPin");
    eng::Node* remote = g.find("Control");
    const eng::Vec3 target = remote->position() + eng::Vec3{offset, 0, 0};
    g.rt.scene.input.pointerDown(g.screenAt(pins->position()));
    g.rt.step();
    g.rt.scene.input.pointerMove(g.screenAt(target));
    g.rt.step();
    ASSERT_NEAR(pins->position().x, target.x, 1e-3f) << "the batteries follow the finger";
    ASSERT_NEAR(pins->position().y, target.y, 1e-3f);
    pins->setPosition(target);
    ASSERT_EQ(StaticFunction::GetDistanceByMagnitude(pins, remote), offset);
    g.rt.scene.input.pointerUp(g.screenAt(target));
    g.rt.step();
}

struct PinCase { float offset; bool wins; };
void PrintTo(const PinCase& c, std::ostream* os) {
    *os << "batteries let go " << c.offset << " from the remote, " << (c.wins ? "wins" : "fails");
}
std::string pinName(const ::testing::TestParamInfo<PinCase>& info) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Offset%.2f", info.param.offset);
    std::string out = buf;
    for (char& ch : out)
        if (ch == '.') ch = '_';
    return out + (info.param.wins ? "_Wins" : "_Fails");
}

class Level32Distance : public ::testing::TestWithParam<PinCase> {};

TEST_P(Level32Distance, AtDisCheckWinsBeyondItTheBatteriesGoBack) {
    const PinCase c = GetParam();
    Game g;
    eng::Node* level = g.choose("Level32");
    eng::Node* pins = g.find("allPin");
    eng::Node* remote = g.find("Control");
    const eng::Vec3 home = pins->localPosition();

    dropPinsAt(g, c.offset);
    if (c.wins) {
        EXPECT_EQ(g.host->winTicks(), 1);
        EXPECT_EQ(g.host->failTicks(), 0);
        EXPECT_EQ(Game::winSignAt(), remote->position());
        g.waitSeconds(0.6);
        EXPECT_TRUE(g.find("pinComplete")->activeInHierarchy());
        EXPECT_FALSE(pins->activeSelf());
        EXPECT_FALSE(g.find("Skin")->activeSelf());
        g.waitSeconds(level->get<Level>()->timeToGoNextLevel);
        EXPECT_EQ(g.host->handOvers(), 1);
    } else {
        EXPECT_EQ(g.host->failTicks(), 1);
        EXPECT_EQ(Game::failSignAt(), remote->position());
        g.waitSeconds(1.1);
        EXPECT_NEAR(pins->localPosition().x, home.x, 1e-4f) << "the batteries slide back to their spot";
        EXPECT_NEAR(pins->localPosition().y, home.y, 1e-4f);
        EXPECT_FALSE(g.find("pinComplete")->activeSelf());
        g.waitSeconds(level->get<Level>()->timeToGoNextLevel);
        EXPECT_EQ(g.host->winTicks(), 0);
        EXPECT_EQ(g.host->handOvers(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Boundary, Level32Distance,
                         ::testing::Values(PinCase{kDisCheck, true}, PinCase{kDisCheck + 0.01f, false}), pinName);

// What the next release does to a rubbed screen.
enum class Release { PinsOnRemote, PinsAway, TapOnScreen };
struct SkinCase {
    Release release;
    double erased;  // share of the screen rubbed away before it
};
void PrintTo(const SkinCase& c, std::ostream* os) {
    static const char* kinds[] = {"batteries on the remote", "batteries away", "a tap on the screen"};
    *os << c.erased * 100 << " % of the screen rubbed, then " << kinds[static_cast<int>(c.release)];
}
std::string skinName(const ::testing::TestParamInfo<SkinCase>& info) {
    static const char* kinds[] = {"PinsOnRemote", "PinsAway", "TapOnScreen"};
    return std::string(kinds[static_cast<int>(info.param.release)]) +
           (info.param.erased >= 1.0 ? "_ScreenBare" : "_ScreenNearlyBare");
}

class Level32Skin : public ::testing::TestWithParam<SkinCase> {};

TEST_P(Level32Skin, ABareScreenComesBackOnTheNextReleaseWithItsOwnCross) {
    const SkinCase c = GetParam();
    Game g;
    eng::Node* level = g.choose("Level32");
    eng::Node* skin = g.find("Skin");
    eng::Node* remote = g.find("Control");
    MaskFinger* m = skin->get<MaskFinger>();
    harness::eraseShare(skin, c.erased);
    const int erasedBefore = harness::erasedCount(m);
    const bool bare = c.erased >= 1.0;

    if (c.release == Release::PinsOnRemote) dropPinsAt(g, 0);
    else if (c.release == Release::PinsAway) dropPinsAt(g, 2.5f);
    else g.tapOn(skin);

    if (bare) {
        EXPECT_TRUE(pristine(m)) << "a bare screen comes back whatever the batteries did";
    } else {
        EXPECT_EQ(harness::erasedCount(m), erasedBefore) << "a screen not rubbed bare stays as it is";
    }

    if (c.release == Release::PinsOnRemote) {
        EXPECT_EQ(g.host->winTicks(), 1);
        // The win does not hide the trap's cross: both signs show at once.
        EXPECT_EQ(g.host->failTicks(), bare ? 1 : 0);
        if (bare) {
            EXPECT_EQ(Game::failSignAt(), level->position());
        }
        g.waitSeconds(level->get<Level>()->timeToGoNextLevel + 0.5);
        EXPECT_EQ(g.host->handOvers(), 1);
    } else {
        // The miss's cross at the remote is up; the trap's request is dropped, not queued.
        EXPECT_EQ(g.host->failTicks(), 1);
        EXPECT_EQ(Game::failSignAt(), remote->position());
        g.waitSeconds(level->get<Level>()->timeToGoNextLevel + 1.0);
        EXPECT_EQ(g.host->failTicks(), 1);
        EXPECT_EQ(g.host->winTicks(), 0);
        EXPECT_EQ(g.host->handOvers(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, Level32Skin,
                         ::testing::Values(SkinCase{Release::PinsOnRemote, 1.0}, SkinCase{Release::PinsAway, 1.0},
                                           SkinCase{Release::TapOnScreen, 1.0}, SkinCase{Release::PinsOnRemote, 0.99},
                                           SkinCase{Release::PinsAway, 0.99}),
                         skinName);

}  // namespace
