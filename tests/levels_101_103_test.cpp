// Levels 101 to 103 (the hen on the egg, grandpa's noodle hair, the baby's key, the traffic
// light's lamps, the PUSH door) on the real main scene, through the real input path.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/device.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

using Levels101To103 = harness::LevelTest;

// Searches direct children only and returns the first match. Level 103 needs this because a lamp
// and its socket share a name, so "Red" means one node under the level and another under
// allPosDefault; the parent tells them apart.
eng::Node* childNamed(eng::Node* parent, const std::string& name) {
    for (eng::Node* c : parent->children())
        if (c->name == name) return c;
    // ADD_FAILURE records the failure without ending the test, and FAIL() cannot be used in a
    // function that returns a value. Callers use the result straight away, so the name has to
    // exist.
    ADD_FAILURE() << "no child " << name << " under " << parent->name;
    return nullptr;
}

// ---- Level 101 ----

struct WrongOption {
    // Completes both "optionsObject" and "listPositions", so an option and its home slot carry the
    // same number.
    int index;
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits or underscores.
    const char* what;
};
// GoogleTest finds this by argument-dependent lookup and prints the option's word in failure
// messages instead of the struct's raw bytes.
void PrintTo(const WrongOption& c, std::ostream* os) { *os << c.what; }
std::string wrongOptionName(const ::testing::TestParamInfo<WrongOption>& info) { return info.param.what; }

class Level101WrongOption : public harness::LevelTest, public ::testing::WithParamInterface<WrongOption> {};

TEST_P(Level101WrongOption, SendsEveryOptionHomeOverOneSecondWithoutACross) {
    choose("Level101");
    eng::Node* option = find("optionsObject" + std::to_string(GetParam().index));
    eng::Node* egg = find("egg");
    // Home is read from the slot rather than from the option, so the check does not depend on
    // where the option stood before the drag.
    const eng::Vec3 home = find("listPositions" + std::to_string(GetParam().index))->position();
    const int crosses = host->failTicks();

    drag(option->position(), egg->position());
    waitSeconds(0.5);
    EXPECT_GT(eng::distance(option->position(), home), 0.05f) << "still on its way after half a second";
    // Brings the total to 1.1 s, just past the one-second glide; the check at 0.5 s rules out a
    // jump or a faster return.
    waitSeconds(0.6);
    // All three options are compared with their slots, not just the dragged one.
    for (int i = 0; i < 3; ++i)
        expectNear(find("optionsObject" + std::to_string(i))->position(),
                   find("listPositions" + std::to_string(i))->position(), "option " + std::to_string(i));
    EXPECT_EQ(host->failTicks(), crosses) << "no cross";
    EXPECT_TRUE(egg->activeSelf());
    // 3.6 s after the drop in total, well past the two seconds a right answer takes to hand over,
    // so a delayed win would show here.
    waitSeconds(2.5);
    EXPECT_EQ(host->handOvers(), 0);
}

// Index 1 is left out because it is the hen, the right answer, which has its own test below.
INSTANTIATE_TEST_SUITE_P(Level101, Level101WrongOption,
                         ::testing::Values(WrongOption{0, "Hammer"}, WrongOption{2, "Pan"}), wrongOptionName);

TEST_F(Levels101To103, Level101HenHatchesTheEggAndHandsOverAfterTwoSecondsThenComesBackWhole) {
    choose("Level101");
    eng::Node* hen = find("optionsObject1");
    eng::Node* egg = find("egg");
    const int ticks = host->winTicks();
    // The offset is about 0.78 long (the root of 0.36 + 0.25), so the drop counts without being
    // exactly on the egg.
    drag(hen->position(), egg->position() + eng::Vec3{0.6f, 0.5f, 0});  // within disCheck 1
    // No wait comes before these checks: the egg and all three options must be gone, and the chick
    // showing, as soon as the drop is done.
    EXPECT_FALSE(egg->activeSelf());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(find("optionsObject" + std::to_string(i))->activeSelf()) << i;
    EXPECT_TRUE(find("Chick")->activeInHierarchy());
    // 1.9 s and then 2.1 s bracket the two-second delay from both sides.
    waitSeconds(1.9);
    EXPECT_EQ(host->handOvers(), 0);
    waitSeconds(0.2);
    EXPECT_EQ(host->handOvers(), 1);
    EXPECT_EQ(host->winTicks(), ticks) << "no tick of its own";

    leaveCompletedLevel();
    choose("Level101");
    EXPECT_TRUE(find("egg")->activeSelf());
    for (int i = 0; i < 3; ++i) {
        eng::Node* option = find("optionsObject" + std::to_string(i));
        EXPECT_TRUE(option->activeSelf()) << i;
        expectNear(option->position(), find("listPositions" + std::to_string(i))->position());
    }
}

// ---- Level 102 ----

TEST_F(Levels101To103, Level102HairDroppedAwayStaysOtherThingsGoBackWithACross) {
    choose("Level102");
    eng::Node* hair = find("hair");
    const eng::Vec3 away{1.6f, 1.6f, 0};
    const int crosses = host->failTicks();
    drag(hair->position(), away);
    waitSeconds(1);
    expectNear(hair->position(), away, "the hair stays where it was dropped");
    EXPECT_EQ(host->failTicks(), crosses);

    for (const char* name : {"Chopsticks", "Egg"}) {
        eng::Node* thing = find(name);
        const eng::Vec3 home = thing->position();
        // Read afresh for each thing because the count keeps growing through the loop.
        const int before = host->failTicks();
        // The wrong things are dropped right on the bow, where the hair would win, so it is the
        // thing and not the distance that earns the cross.
        drag(home, find("noodleBow")->position());
        EXPECT_EQ(host->failTicks(), before + 1) << name;
        expectNear(failSignAt(), find("noodleBow")->position(), name, 0.05f);
        waitSeconds(0.6);
        expectNear(thing->position(), home, name);
        // Tapped where it lies: nothing to send back, so no cross.
        tapOn(thing);
        EXPECT_EQ(host->failTicks(), before + 1) << name;
    }
    EXPECT_EQ(host->handOvers(), 0);

    // Leaving keeps the hair where it was; it wins from there.
    choose("Level101");
    choose("Level102");
    expectNear(hair->position(), away, "not reset by leaving");
    drag(hair->position(), find("noodleBow")->position());
    expectNear(winSignAt(), find("noodleBow")->position());
    waitSeconds(0.6);
    EXPECT_FALSE(find("control")->activeSelf());
    EXPECT_TRUE(find("finishLvl")->activeSelf());
    waitSeconds(1.0);
    EXPECT_EQ(host->handOvers(), 1);

    // A won level comes back unsolved.
    leaveCompletedLevel();
    choose("Level102");
    EXPECT_TRUE(find("control")->activeSelf());
    EXPECT_FALSE(find("finishLvl")->activeSelf());
    // Asks only that the hair is well clear of the bow, not that it is at a particular spot.
    EXPECT_GT(eng::distance(hair->position(), find("noodleBow")->position()), 1.0f);
}

// ---- New level 102 ----

TEST_F(Levels101To103, NewLevel102KeyPulledAwaySnapsBackWithACrossAndABuzz) {
    choose("NewLevel102");
    eng::Node* key = find("chiaKhoa");
    const eng::Vec3 home = key->position();
    const int buzzes = rt.headlessDevice()->vibrations;
    const int crosses = host->failTicks();
    drag(home, {-1.8f, 1.6f, 0});
    EXPECT_EQ(host->failTicks(), crosses + 1);
    EXPECT_EQ(rt.headlessDevice()->vibrations, buzzes + 1);
    waitSeconds(0.6);
    expectNear(key->position(), home);
    tapOn(key);  // at home: not sent back, no buzz
    EXPECT_EQ(rt.headlessDevice()->vibrations, buzzes + 1);
    EXPECT_EQ(host->handOvers(), 0);
}

TEST_F(Levels101To103, NewLevel102SweetSwapsForTheKeyInStepsAndAReplayStartsOver) {
    choose("NewLevel102");
    eng::Node* sweet = find("keo");
    eng::Node* key = find("chiaKhoa");
    // The sweet is compared in local coordinates because the place it is put away is given in
    // them; the key is followed in world coordinates.
    const eng::Vec3 sweetHome = sweet->localPosition(), keyHome = key->position();
    drag(sweet->position(), find("emBe")->position());
    expectNear(winSignAt(), find("fnLvl")->position());
    // The steps are sampled just after they are due: the first swap by 0.55 s, the key's drop and
    // second swap by 1.55 s, the hand-over by 2.05 s.
    waitSeconds(0.55);
    EXPECT_FALSE(find("emBe")->activeSelf());
    EXPECT_TRUE(find("fnLvl")->activeSelf());
    expectNear(sweet->localPosition(), {-324.391f, -1189.836f, 0}, "the sweet is put away");
    EXPECT_NEAR(key->position().y, keyHome.y, 1e-4f) << "the key waits another half second";
    waitSeconds(1.0);
    EXPECT_NEAR(key->position().y, -2.8f, 1e-4f);
    EXPECT_FALSE(find("fnLvl")->activeSelf());
    EXPECT_TRUE(find("fnLvl1")->activeSelf());
    waitSeconds(0.5);
    EXPECT_EQ(host->handOvers(), 1);

    leaveCompletedLevel();
    choose("NewLevel102");
    EXPECT_TRUE(find("emBe")->activeSelf());
    EXPECT_FALSE(find("fnLvl1")->activeSelf());
    expectNear(sweet->localPosition(), sweetHome);
    expectNear(key->position(), keyHome, "the key back in the baby's hand");
}

// ---- Level 103 ----

TEST_F(Levels101To103, Level103LampsCountOnlyStrictlyNearTheirSocketAndEachGoodDropCounts) {
    choose("Level103");
    eng::Node* sockets = find("allPosDefault");
    eng::Node* red = childNamed(level, "Red");
    const eng::Vec3 redHome = red->position(), redSocket = childNamed(sockets, "Red")->position();

    // At the threshold it rolls home in half a second.
    drag(redHome, redSocket + eng::Vec3{0.45f, 0, 0});
    // Sampled on both sides of the half-second glide: still away at 0.25 s, home at 0.55 s.
    waitSeconds(0.25);
    EXPECT_GT(eng::distance(red->position(), redHome), 0.05f);
    waitSeconds(0.3);
    expectNear(red->position(), redHome);
    // On another lamp's socket, too.
    drag(redHome, childNamed(sockets, "Green")->position());
    waitSeconds(0.6);
    expectNear(red->position(), redHome);
    EXPECT_EQ(level->get<Level>()->Level_Index, 115);

    // Just inside it stays; three good drops of the one lamp make the count of three sockets.
    drag(redHome, redSocket + eng::Vec3{0.44f, 0, 0});
    // Longer than the glide home, so a lamp that had been sent back would already have left this
    // spot.
    waitSeconds(0.6);
    expectNear(red->position(), redSocket + eng::Vec3{0.44f, 0, 0}, "stays");
    drag(red->position(), redSocket);
    // Two good drops so far, one short of the three needed.
    EXPECT_EQ(host->handOvers(), 0);
    const int ticks = host->winTicks();
    // Picked up and released on the same socket, the lamp still adds to the count: it is drops
    // that are counted, not different lamps.
    drag(red->position(), redSocket);
    EXPECT_EQ(host->handOvers(), 1) << "handed over on the drop that makes the count";
    EXPECT_EQ(host->winTicks(), ticks) << "no tick";
}

TEST_F(Levels101To103, Level103KeepsItsLampsWhenLeftButAWonLightStartsAfresh) {
    choose("Level103");
    eng::Node* sockets = find("allPosDefault");
    eng::Node* red = childNamed(level, "Red");
    eng::Node* yellow = childNamed(level, "Yellow");
    eng::Node* green = childNamed(level, "Green");
    const eng::Vec3 redHome = red->position();
    drag(redHome, childNamed(sockets, "Red")->position());
    choose("Level101");
    choose("Level103");
    expectNear(red->position(), childNamed(sockets, "Red")->position(), "kept through a visit elsewhere");
    drag(yellow->position(), childNamed(sockets, "Yellow")->position());
    EXPECT_EQ(host->handOvers(), 0);
    drag(green->position(), childNamed(sockets, "Green")->position());
    // Red was dropped before the visit to Level 101. Had the count restarted there, this would be
    // only the second good drop and nothing would be handed over.
    EXPECT_EQ(host->handOvers(), 1) << "the count carried over";

    leaveCompletedLevel();
    choose("Level103");
    expectNear(red->position(), redHome, "a new round");
    for (const char* name : {"Red", "Yellow", "Green"})
        drag(childNamed(level, name)->position(), childNamed(sockets, name)->position());
    // The host's counter runs on across rounds, so the second win reads 2. It also shows the count
    // began again at zero, since all three drops were needed.
    EXPECT_EQ(host->handOvers(), 2) << "winnable again";
}

// ---- New level 103 ----

TEST_F(Levels101To103, NewLevel103KeyDecidesNothingPressingTheDoorWins) {
    choose("NewLevel103");
    eng::Node* key = find("Key");
    eng::Node* door = find("Door");
    const int crosses = host->failTicks(), ticks = host->winTicks();
    drag(key->position(), door->position() + eng::Vec3{1.0f, -0.6f, 0});
    // Twice as long as the win takes to hand over below, so a late reaction to the key would be
    // caught.
    waitSeconds(3);
    EXPECT_EQ(host->handOvers(), 0);
    EXPECT_EQ(host->failTicks(), crosses);
    EXPECT_EQ(host->winTicks(), ticks);

    // A press that begins elsewhere and ends on the door is no push.
    drag({-2.5f, 1.5f, 0}, door->position());
    waitSeconds(2);
    EXPECT_EQ(host->handOvers(), 0);

    tapOn(door);
    EXPECT_EQ(host->winTicks(), ticks + 1);
    // The tick appears at the level's own position, not on the door that was pressed.
    expectNear(winSignAt(), level->position());
    tapOn(door);
    EXPECT_EQ(host->winTicks(), ticks + 1) << "one win";
    // The picture changes by 0.55 s and the hand-over follows by 1.55 s, with the second tap
    // neither adding a tick nor a second hand-over.
    waitSeconds(0.55);
    EXPECT_FALSE(find("control")->activeSelf());
    EXPECT_TRUE(find("fnLevel")->activeSelf());
    waitSeconds(1.0);
    EXPECT_EQ(host->handOvers(), 1);

    // The last level of the play order ends the game: close that dialog on the way back.
    leaveCompletedLevel();
    if (live("closeEndGameBtn")) play(nlohmann::json::parse(R"([{"press": "closeEndGameBtn"}])"));
    choose("NewLevel103");
    EXPECT_TRUE(find("control")->activeSelf());
    EXPECT_FALSE(find("fnLevel")->activeSelf());
}

}  // namespace
