// Levels 92 to 99 (the cloud and the alien, the fishing line, the hungry man's apple, the
// mouse's cheese, Snow White's fruit, the cigarette thrown off the screen) on the real main
// scene, through the real input path: which release wins whatever was let go, what is sent
// back and what is not, where the screen's edge lies, and what the resets put back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/platform/device.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using eng::Vec3;
using harness::expectNear;

class Levels92To99 : public harness::LevelTest {
protected:
    // Press on `n`, then, with the finger still down, put it at world `at` (where no finger
    // on a phone could carry it), and release.
    void releaseAt(eng::Node* n, Vec3 at) {
        const eng::Vec2 p = screenAt(n->position());
        rt.scene.input.pointerDown(p);
        rt.step();
        n->setPosition(at);
        rt.scene.input.pointerUp(p);
        rt.step();
    }
    double winDelay() const { return level->get<Level>()->timeToGoNextLevel + 1.0; }
    int vibrations() { return rt.headlessDevice()->vibrations; }
};

// ---- Level 92: the cloud's distance from its start decides, whatever was let go ----

TEST_F(Levels92To99, Level92AnyDraggableWinsOnceTheCloudIsFarEnoughFromItsStart) {
    choose("Level92");
    eng::Node* cloud = find("cloud");
    eng::Node* ufo = find("UFOAppear");
    const int wins = host->winTicks(), fails = host->failTicks(), handOvers = host->handOvers();
    // The cloud pushed far enough by something other than a drag (0.4 itself is not exact in
    // single precision), then only the saucer tapped where it stands.
    cloud->setLocalPosition(cloud->localPosition() + Vec3{0.41f, 0, 0});
    tapOn(ufo);
    EXPECT_EQ(host->winTicks(), wins + 1);
    EXPECT_EQ(host->failTicks(), fails);
    expectNear(winSignAt(), find("endObj")->position(), "the tick at endObj");
    waitSeconds(0.6);
    EXPECT_FALSE(cloud->activeSelf());
    EXPECT_TRUE(find("endObj")->activeSelf());
    EXPECT_FALSE(ufo->activeSelf());
    // Its one-second fall ends as the level-complete dialog comes up.
    waitSeconds(0.85);
    EXPECT_NEAR(find("alien")->position().y, -1.5f, 0.02f) << "the alien comes down to the ground";
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(0.1);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

TEST_F(Levels92To99, Level92TheCloudJustShortGoesBackAndANodeAtHomeSaysNothing) {
    choose("Level92");
    eng::Node* cloud = find("cloud");
    eng::Node* ufo = find("UFOAppear");
    const Vec3 home = cloud->localPosition();
    const int fails = host->failTicks(), handOvers = host->handOvers();

    tapOn(ufo);
    waitSeconds(0.5);
    EXPECT_EQ(host->failTicks(), fails) << "released where it started: nothing";

    const Vec3 drop = cloud->position() + Vec3{0.39f, 0, 0};
    drag(cloud->position(), drop);
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), drop, "the cross where the cloud was let go");
    waitSeconds(0.55);
    expectNear(cloud->localPosition(), home, "the cloud back in half a second");
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
}

TEST_F(Levels92To99, Level92ResetPutsTheCloudAndTheAlienBack) {
    choose("Level92");
    eng::Node* cloud = find("cloud");
    eng::Node* alien = find("alien");
    const Vec3 cloudHome = cloud->localPosition(), alienHome = alien->localPosition();
    drag(cloud->position(), cloud->position() + Vec3{-2, -1, 0});
    waitSeconds(0.8);  // the alien is on its way down
    ASSERT_TRUE(rt.scene.tweens.isTweening(alien));
    level->setActive(false);
    level->setActive(true);
    expectNear(cloud->localPosition(), cloudHome);
    expectNear(alien->localPosition(), alienHome);
    EXPECT_FALSE(rt.scene.tweens.isTweening(alien));
    EXPECT_TRUE(cloud->activeSelf());
    EXPECT_TRUE(find("UFOAppear")->activeSelf());
    EXPECT_FALSE(find("endObj")->activeSelf());
}

// ---- Level New 92: the line must reach both zones; a miss wipes all three surfaces ----

TEST_F(Levels92To99, NewLevel92ALineFromTheTipThatStopsShortIsWipedWithACrossAtPosEnd) {
    choose("New_Level92");
    const int fails = host->failTicks(), handOvers = host->handOvers();
    const Vec3 tip = find("RodTip")->position();
    eng::Input& in = rt.scene.input;
    in.pointerDown(screenAt(tip));
    rt.step();
    for (int i = 1; i <= 10; ++i) {
        in.pointerMove(screenAt(tip + Vec3{0, -0.2f * static_cast<float>(i), 0}));
        rt.step();
    }
    EXPECT_GT(mask("CheckCanCau")->CountPixelColor(), 0) << "the stroke began at the rod's tip";
    EXPECT_GT(mask("DrawTape")->CountPixelColor(), 0);
    EXPECT_EQ(mask("CheckNuoc")->CountPixelColor(), 0) << "and stopped above the water";
    in.pointerUp(screenAt(tip + Vec3{0, -2, 0}));
    rt.step();
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), find("PosEnd")->position(), "the cross at PosEnd");
    for (const char* s : {"DrawTape", "CheckNuoc", "CheckCanCau"}) EXPECT_EQ(mask(s)->CountPixelColor(), 0) << s;
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
    EXPECT_TRUE(find("control")->activeSelf());
}

// ---- Level 93: the apple goes to the man, and leaves with him ----

TEST_F(Levels92To99, Level93TheAppleFarFromTheManStaysWithoutACross) {
    choose("Level93");
    eng::Node* apple = find("apple");
    const Vec3 spot{-2.0f, -2.6f, 0};
    const int fails = host->failTicks(), handOvers = host->handOvers();
    drag(apple->position(), spot);
    waitSeconds(winDelay());
    expectNear(apple->position(), spot, "where it was let go");
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_EQ(host->handOvers(), handOvers);
}

TEST_F(Levels92To99, Level93TheAppleIsHisUntilTheResetTakesItBack) {
    choose("Level93");
    eng::Node* apple = find("apple");
    eng::Node* man = find("homelessMan");
    const Vec3 appleHome = apple->localPosition(), manHome = man->localPosition();
    const int handOvers = host->handOvers(), wins = host->winTicks();
    // Released just inside 1.3 from him: close enough.
    const Vec3 drop = man->position() + Vec3{1.29f, 0, 0};
    drag(apple->position(), drop);
    EXPECT_EQ(apple->parent(), man) << "he holds the apple";
    EXPECT_NEAR(apple->position().x, drop.x, 1e-4f) << "where it was let go (he is already going up)";
    EXPECT_FALSE(apple->get<CheckClick>()->canMove);
    EXPECT_TRUE(rt.scene.tweens.isTweening(man)) << "he jumps";
    EXPECT_EQ(host->winTicks(), wins) << "no tick";
    waitSeconds(0.3);
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(0.25);
    EXPECT_EQ(host->handOvers(), handOvers + 1) << "half a second after the drop";

    // The shell hid the level; on the way back the apple is the level's again.
    EXPECT_FALSE(level->activeInHierarchy());
    EXPECT_EQ(apple->parent(), level);
    expectNear(apple->localPosition(), appleHome);
    expectNear(man->localPosition(), manHome);
    EXPECT_TRUE(apple->get<CheckClick>()->canMove);
    EXPECT_FALSE(rt.scene.tweens.isTweening(man));
}

// ---- Level 96: one release runs every food's check ----

TEST_F(Levels92To99, Level96AMissSendsEveryFoodToWhereItWasMade) {
    choose("Level96");
    eng::Node* foods = find("Foods");
    std::vector<Vec3> homes;
    for (eng::Node* f : foods->children()) homes.push_back(f->position());
    eng::Node* cheese = find("Phomai");
    eng::Node* pizza = find("Pizza");
    // The cheese moved by other means, then the pizza dragged and let go.
    cheese->setPosition(cheese->position() + Vec3{1.5f, 0.5f, 0});
    const int fails = host->failTicks(), handOvers = host->handOvers();
    drag(pizza->position(), pizza->position() + Vec3{1, -1, 0});
    EXPECT_TRUE(rt.scene.tweens.isTweening(cheese)) << "the cheese goes back too";
    waitSeconds(0.55);
    for (int i = 0; i < foods->childCount(); ++i) expectNear(foods->child(i)->position(), homes[i], foods->child(i)->name);
    EXPECT_EQ(host->failTicks(), fails) << "no cross";
    EXPECT_EQ(host->handOvers(), handOvers);
}

TEST_F(Levels92To99, Level96TheCheeseAtTheHoleCompletesOnTheRelease) {
    choose("Level96");
    eng::Node* cheese = find("Phomai");
    eng::Node* hole = find("HousePosCheck");
    const int handOvers = host->handOvers(), wins = host->winTicks();
    drag(cheese->position(), hole->position() + Vec3{0.95f, 0, 0});
    // Every food's script runs the check on the release; the first hand-over hides the level,
    // so the others do not run it again.
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    EXPECT_EQ(host->winTicks(), wins);
}

// ---- Level 97: the apple, away from her, is hers; near her, or the orange, goes back ----

struct FruitCase {
    const char* what;
    const char* fruit;
    float fromHer;  // world units from her node where it is let go
    bool wins;
};
void PrintTo(const FruitCase& c, std::ostream* os) { *os << c.what; }

class Level97Fruit : public Levels92To99, public ::testing::WithParamInterface<FruitCase> {};

TEST_P(Level97Fruit, OnlyTheAppleLetGoAwayFromHerWins) {
    const FruitCase c = GetParam();
    choose("Level97");
    eng::Node* fruit = find(c.fruit);
    eng::Node* her = find("snowWhitePrincess");
    const Vec3 home = fruit->localPosition();
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();
    drag(fruit->position(), her->position() + Vec3{0, c.fromHer, 0});
    if (c.wins) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        expectNear(winSignAt(), her->position(), "the tick at her");
        expectNear(fruit->localPosition(), her->localPosition(), "the apple placed on her");
        waitSeconds(0.55);
        EXPECT_FALSE(find("orange")->activeSelf());
        EXPECT_FALSE(find("table")->activeSelf());
        waitSeconds(1.7);
        EXPECT_EQ(host->handOvers(), handOvers);
        waitSeconds(0.15);
        EXPECT_EQ(host->handOvers(), handOvers + 1) << "1.8 s after the table is cleared";
        return;
    }
    EXPECT_EQ(host->failTicks(), fails + 1);
    EXPECT_EQ(host->winTicks(), wins);
    waitSeconds(1.05);
    expectNear(fruit->localPosition(), home, "back in a second");
    waitSeconds(winDelay());
    EXPECT_EQ(host->handOvers(), handOvers);
}

INSTANTIATE_TEST_SUITE_P(Cases, Level97Fruit,
                         ::testing::Values(FruitCase{"apple 0.39 from her", "apple", 0.39f, false},
                                           FruitCase{"apple 0.41 from her", "apple", 0.41f, true},
                                           FruitCase{"orange on her face", "orange", 1.8f, false},
                                           FruitCase{"orange on her", "orange", 0.0f, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Level 99: past an edge by the camera's half width, counted in screen pixels ----

struct EdgeCase {
    const char* what;
    float beyondRight;  // screen pixels right of the right edge; negative: left of the left edge
    bool fromRight;
    bool wins;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

class Level99Edge : public Levels92To99, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Level99Edge, WinsOnlyPastTheHalfWidth) {
    const EdgeCase c = GetParam();
    choose("Level99");
    // Aspect 0.5 and orthographic size 5: a half width of 2.5.
    rt.scene.camera.screenSize = {640, 1280};
    rt.scene.camera.orthographicSize = 5;
    eng::Node* cig = find("cigarette");
    const eng::Camera& cam = rt.scene.camera;
    const float sx = c.fromRight ? cam.screenSize.x + c.beyondRight : -c.beyondRight;
    const Vec3 at = cam.screenToWorld({sx, cam.screenSize.y * 0.5f}, 10);
    const int fails = host->failTicks(), wins = host->winTicks(), buzz = vibrations();
    releaseAt(cig, {at.x, at.y, 0});
    if (c.wins) {
        EXPECT_EQ(host->winTicks(), wins + 1);
        EXPECT_EQ(host->failTicks(), fails);
        EXPECT_EQ(vibrations(), buzz);
        expectNear(winSignAt(), find("lungs_2")->position(), "the tick at the sick lungs");
        waitSeconds(0.55);
        EXPECT_FALSE(cig->activeSelf());
        EXPECT_TRUE(find("lungs_1")->activeSelf());
        EXPECT_FALSE(find("lungs_2")->activeSelf());
        return;
    }
    EXPECT_EQ(host->failTicks(), fails + 1);
    EXPECT_EQ(vibrations(), buzz + 1);
    EXPECT_TRUE(rt.scene.tweens.isTweening(cig)) << "sent back";
}

INSTANTIATE_TEST_SUITE_P(Cases, Level99Edge,
                         ::testing::Values(EdgeCase{"width + 2.6", 2.6f, true, true},
                                           EdgeCase{"-2.6", 2.6f, false, true},
                                           EdgeCase{"width + 2", 2.0f, true, false},
                                           EdgeCase{"-2", 2.0f, false, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Levels92To99, Level99LetGoWhereItStartedNothingHappens) {
    choose("Level99");
    eng::Node* cig = find("cigarette");
    const int fails = host->failTicks(), buzz = vibrations();
    tapOn(cig);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_EQ(vibrations(), buzz) << "no buzz when nothing is sent back";
}

}  // namespace
