// Hard levels 29, 43, 44, 45, 50 and 51 (the missing wheel, the bomb under the can, the bolt
// for the lamp, the key under the mat, the green juice, the sun dragged away) on the real main
// scene, through the real input path.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/core/runtime.h"
#include "engine/platform/device.h"
#include "game/erase/mask_finger.h"
#include "game/framework/check_light.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "tests/level_harness.h"

namespace {

using harness::expectNear;

class HardLevels : public harness::LevelTest {
protected:
    bool won() { return level->get<Level>()->HasWon(); }
    int vibrations() { return rt.headlessDevice() ? rt.headlessDevice()->vibrations : -1; }
    // Drags a node by its centre so that the centre lands on `to`.
    void dragNodeTo(eng::Node* n, eng::Vec3 to) { drag(n->position(), to); }
    void dragNodeBy(eng::Node* n, eng::Vec3 by) { drag(n->position(), n->position() + by); }
    // Press, held moves through `path`, a physics frame at each point, release at the last.
    void dragThrough(eng::Vec3 from, std::initializer_list<eng::Vec3> path) {
        rt.scene.input.pointerDown(screenAt(from));
        rt.step();
        eng::Vec3 last = from;
        for (eng::Vec3 p : path) {
            rt.scene.input.pointerMove(screenAt(p));
            rt.runFrames(3);
            last = p;
        }
        rt.scene.input.pointerUp(screenAt(last));
        rt.step();
    }
};

// ---- Hard level 29: anything drawn on the ring wins; a release with nothing on it fails ----

struct InkCase {
    const char* name;
    int pixels;  // opaque pixels put on the ring while the finger is down
    bool wins;
};
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.pixels << " pixels"; }
std::string inkName(const ::testing::TestParamInfo<InkCase>& info) { return info.param.name; }

class HardLevel29Ink : public HardLevels, public ::testing::WithParamInterface<InkCase> {};

TEST_P(HardLevel29Ink, OnePixelWinsNoneFailsAndIsCleared) {
    const InkCase c = GetParam();
    choose("HardLevel29");
    eng::Node* ring = find("drawCircle");
    MaskFinger* mask = ring->get<MaskFinger>();
    ASSERT_FALSE(mask->HavePixelColor()) << "the ring starts empty";
    // A press on the car's roof: inside the ring's collider, far from its texture, so the brush
    // itself paints nothing there.
    const eng::Vec2 at = screenAt(find("startCar")->position() + eng::Vec3{-0.3f, 0.5f, 0});
    rt.scene.input.pointerDown(at);
    rt.step();
    uint8_t* px = mask->tempTexture->pixels();
    for (int i = 0; i < c.pixels; ++i) px[4 * i + 3] = 255;
    mask->tempTexture->upload();
    rt.scene.input.pointerUp(at);
    rt.step();
    EXPECT_EQ(won(), c.wins);
    EXPECT_EQ(host->winTicks(), c.wins ? 1 : 0);
    EXPECT_EQ(host->failTicks(), c.wins ? 0 : 1);
    if (c.wins) {
        expectNear(harness::LevelGame::winSignAt(), ring->position(), "win tick at the ring");
        waitSeconds(0.6);
        EXPECT_TRUE(find("finishCar")->activeSelf());
        EXPECT_FALSE(find("startCar")->activeSelf());
        EXPECT_FALSE(ring->activeSelf());
    } else {
        expectNear(harness::LevelGame::failSignAt(), ring->position(), "fail tick at the ring");
        EXPECT_FALSE(mask->HavePixelColor());
        EXPECT_TRUE(find("startCar")->activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(HardLevel29, HardLevel29Ink,
                         ::testing::Values(InkCase{"NoInk", 0, false}, InkCase{"OnePixel", 1, true}), inkName);

TEST_F(HardLevels, HardLevel29AWonVisitLeftAndEnteredAgainDrivesOffAgain) {
    choose("HardLevel29");
    eng::Node* finishCar = find("finishCar");
    const eng::Vec3 home = finishCar->localPosition();
    play(nlohmann::json::parse(R"([{"stroke": [[-0.3, -1.9], [-0.3, -2.4]], "seconds": 0.3}])"));
    ASSERT_TRUE(won());
    waitSeconds(1.0);  // halfway to the flag
    ASSERT_NE(finishCar->localPosition(), home);
    choose("HardLevel43");
    choose("HardLevel29");
    EXPECT_FALSE(finishCar->activeSelf());
    EXPECT_TRUE(find("startCar")->activeSelf());
    EXPECT_TRUE(find("drawCircle")->activeSelf());
    EXPECT_FALSE(find("drawCircle")->get<MaskFinger>()->HavePixelColor()) << "the wheel drawn last time is gone";
    EXPECT_EQ(finishCar->localPosition(), home) << "the mended car waits at the kerb again";
    waitSeconds(1.0);
    EXPECT_EQ(finishCar->localPosition(), home) << "the drive cut short does not go on";
}

// ---- Hard level 43: the can shows the bomb from 0.4 away, checked at each release ----

TEST_F(HardLevels, HardLevel43TheCanShowsTheBombFromFourTenthsAwayAndHidesItCloser) {
    choose("HardLevel43");
    eng::Node* can = find("trashCan");
    eng::Node* bomb = find("boom");
    const eng::Vec3 home = can->localPosition();

    dragNodeBy(can, {0.3f, 0, 0});
    EXPECT_FALSE(bomb->activeSelf()) << "0.3 away";
    dragNodeBy(can, {0.15f, 0, 0});
    EXPECT_TRUE(bomb->activeSelf()) << "0.45 away";
    EXPECT_NEAR(can->localPosition().x, home.x + 0.45f, 1e-3f) << "the can stays where it was dropped";
    dragNodeBy(can, {-0.1f, 0, 0});
    EXPECT_FALSE(bomb->activeSelf()) << "back to 0.35 away";
    EXPECT_EQ(host->failTicks(), 0) << "moving the can is never wrong";

    // A bag off its place is wrong and goes home.
    eng::Node* bag = find("handbag");
    const eng::Vec3 bagHome = bag->localPosition();
    dragNodeBy(bag, {1.0f, 0.5f, 0});
    EXPECT_EQ(host->failTicks(), 1);
    waitSeconds(0.6);
    expectNear(bag->localPosition(), bagHome, "the bag is back");
    EXPECT_FALSE(won());

    // Leaving resets the can and hides the bomb.
    dragNodeBy(can, {0.5f, -0.6f, 0});
    ASSERT_TRUE(bomb->activeSelf());
    choose("HardLevel45");
    choose("HardLevel43");
    EXPECT_EQ(can->localPosition(), home);
    EXPECT_FALSE(bomb->activeSelf());
}

TEST_F(HardLevels, HardLevel43TheBombTouchedGoesOffAndTakesTheParkWithIt) {
    choose("HardLevel43");
    dragNodeBy(find("trashCan"), {-1.0f, -1.0f, 0});
    eng::Node* bomb = find("boom");
    ASSERT_TRUE(bomb->activeSelf());
    tapOn(bomb);
    EXPECT_TRUE(won());
    expectNear(harness::LevelGame::winSignAt(), bomb->position(), "win tick at the bomb");
    waitSeconds(0.55);
    EXPECT_TRUE(find("bang")->activeSelf());
    EXPECT_TRUE(find("control")->activeSelf());
    waitSeconds(0.5);
    EXPECT_FALSE(find("bang")->activeSelf());
    EXPECT_FALSE(find("control")->activeSelf());
    choose("HardLevel45");
    choose("HardLevel43");
    EXPECT_TRUE(find("control")->activeSelf());
    EXPECT_TRUE(find("trashCan")->activeSelf());
    EXPECT_FALSE(find("boom")->activeSelf());
}

// ---- Hard level 44: the lamp's trigger decides at the release ----

TEST_F(HardLevels, HardLevel44ABoltDraggedOverTheLampAndOnDoesNotLightItDroppedOnItDoes) {
    choose("HardLevel44");
    eng::Node* bolt = find("Bolt");
    eng::Node* lamp = find("topDen");
    auto* light = lamp->get<CheckLight70>();
    ASSERT_NE(light, nullptr);
    const eng::Vec3 start = bolt->position();

    dragThrough(start, {lamp->position(), lamp->position() + eng::Vec3{-2.5f, -1.0f, 0}});
    EXPECT_FALSE(light->isCheck) << "the contact ended when the bolt left";
    EXPECT_FALSE(won());
    EXPECT_EQ(host->failTicks(), 0) << "a miss shows nothing";

    dragNodeTo(bolt, lamp->position());
    EXPECT_TRUE(light->isCheck);
    EXPECT_TRUE(won());
    expectNear(harness::LevelGame::winSignAt(), find("fnBongDen")->position(), "win tick at the bulb");
    waitSeconds(0.6);
    EXPECT_TRUE(find("finishDen")->activeSelf());
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_FALSE(find("botDen")->activeSelf());

    // The reset puts the lamp back but leaves the bolt where it was dropped: still on the lamp,
    // so the next visit is won by a tap on it.
    const eng::Vec3 dropped = bolt->position();
    choose("HardLevel45");
    choose("HardLevel44");
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_FALSE(find("finishDen")->activeSelf());
    EXPECT_EQ(bolt->position(), dropped);
    rt.runFrames(2);
    EXPECT_TRUE(light->isCheck);
    tapOn(bolt);
    EXPECT_TRUE(won());
}

// ---- Hard level 45: the key within disCheck of the keyhole; the mat never wrong ----

struct KeyCase {
    const char* name;
    float offset;  // world units from the keyhole, along X
    bool wins;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.offset << " from the keyhole"; }
std::string keyName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

class HardLevel45Key : public HardLevels, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(HardLevel45Key, TheMatStaysAnywhereTheKeyOpensNearTheKeyholeOrComesBackBuzzing) {
    const KeyCase c = GetParam();
    choose("HardLevel45");
    eng::Node* mat = find("tamTham");
    eng::Node* key = find("chiaKhoa");
    const eng::Vec3 keyHome = key->localPosition(), matHome = mat->localPosition();
    dragNodeBy(mat, {-1.6f, 1.8f, 0});  // dropped over the wall, anywhere
    EXPECT_EQ(host->failTicks(), 0) << "the mat is never wrong";
    const eng::Vec3 matDropped = mat->localPosition();
    waitSeconds(0.6);
    EXPECT_EQ(mat->localPosition(), matDropped) << "and stays where it lands";

    const int buzzes = vibrations();
    dragNodeTo(key, find("posCheck")->position() + eng::Vec3{c.offset, 0, 0});
    EXPECT_EQ(won(), c.wins);
    if (c.wins) {
        expectNear(harness::LevelGame::winSignAt(), find("posCheck")->position(), "win tick at the keyhole");
        EXPECT_EQ(vibrations(), buzzes);
        waitSeconds(0.35);
        EXPECT_TRUE(find("cuaFinish")->activeSelf());
        EXPECT_FALSE(find("cuaStart")->activeSelf());
        EXPECT_FALSE(key->activeSelf());
        EXPECT_FALSE(mat->activeSelf());
    } else {
        EXPECT_EQ(host->failTicks(), 1);
        EXPECT_EQ(vibrations(), buzzes + 1) << "a wrong key buzzes";
        waitSeconds(0.6);
        expectNear(key->localPosition(), keyHome, "the key is back under the mat");
    }
    choose("HardLevel50");
    choose("HardLevel45");
    EXPECT_EQ(mat->localPosition(), matHome) << "the mat is back over the key";
    expectNear(key->localPosition(), keyHome);
    EXPECT_TRUE(key->activeSelf());
    EXPECT_TRUE(mat->activeSelf());
    EXPECT_TRUE(find("cuaStart")->activeSelf());
    EXPECT_FALSE(find("cuaFinish")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(HardLevel45, HardLevel45Key,
                         ::testing::Values(KeyCase{"InTheKeyhole", 0.0f, true}, KeyCase{"JustInside", 0.35f, true},
                                           KeyCase{"JustOutside", 0.45f, false}, KeyCase{"FarAway", -2.0f, false}),
                         keyName);

// ---- Hard level 50: each green fruit counts once in; the others come back ----

TEST_F(HardLevels, HardLevel50FruitsCountOneAtATimeShortDropsStayOthersComeBack) {
    choose("HardLevel50");
    eng::Node* blender = find("blender");
    eng::Node* apple = find("greenApple");
    eng::Node* melon = find("waterMelon");

    dragNodeTo(apple, blender->position());
    EXPECT_FALSE(apple->activeSelf()) << "the apple is in";
    EXPECT_FALSE(won());

    dragNodeTo(melon, blender->position() + eng::Vec3{-1.6f, -1.8f, 0});
    EXPECT_TRUE(melon->activeSelf());
    const eng::Vec3 short_ = melon->localPosition();
    waitSeconds(0.6);
    EXPECT_EQ(melon->localPosition(), short_) << "a green fruit dropped short stays";
    EXPECT_EQ(host->failTicks(), 0);

    eng::Node* banana = find("banana");
    const eng::Vec3 bananaHome = banana->localPosition();
    dragNodeTo(banana, blender->position());
    EXPECT_EQ(host->failTicks(), 1) << "a banana is not green";
    EXPECT_TRUE(banana->activeSelf());
    waitSeconds(0.6);
    expectNear(banana->localPosition(), bananaHome, "the banana is back");

    dragNodeTo(melon, blender->position() + eng::Vec3{0.9f, 0, 0});  // within disCheck 1
    EXPECT_TRUE(won());
    expectNear(harness::LevelGame::winSignAt(), find("pos")->position(), "win tick at pos");
    waitSeconds(0.6);
    EXPECT_TRUE(find("finishBlender")->activeSelf());
    EXPECT_FALSE(blender->activeSelf());
    EXPECT_FALSE(find("fruitsControl")->activeSelf());

    // A new visit counts from nothing: the melon alone is not enough.
    choose("HardLevel51");
    choose("HardLevel50");
    EXPECT_TRUE(apple->activeSelf());
    EXPECT_TRUE(blender->activeSelf());
    EXPECT_TRUE(find("title")->activeSelf());
    EXPECT_FALSE(find("finishBlender")->activeSelf());
    dragNodeTo(melon, blender->position());
    EXPECT_FALSE(melon->activeSelf());
    EXPECT_FALSE(won());
}

// ---- Hard level 51: the sun's screen X against pixels and world units mixed ----

struct SunCase {
    const char* name;
    bool right;    // out past the right edge, else the left
    float pixels;  // the sun's centre past halfWidth beyond that edge, screen pixels
    bool wins;
};
void PrintTo(const SunCase& c, std::ostream* os) { *os << (c.right ? "right " : "left ") << c.pixels; }
std::string sunName(const ::testing::TestParamInfo<SunCase>& info) { return info.param.name; }

class HardLevel51Sun : public HardLevels, public ::testing::WithParamInterface<SunCase> {};

TEST_P(HardLevel51Sun, WinsOnlyAFewPixelsPastTheEdge) {
    const SunCase c = GetParam();
    choose("HardLevel51");
    eng::Node* sun = find("Sun");
    const eng::Vec3 home = sun->localPosition();
    const eng::Camera& cam = rt.scene.camera;
    const float halfWidth = cam.aspect() * cam.orthographicSize;
    const float x = c.right ? cam.screenSize.x + halfWidth + c.pixels : -halfWidth - c.pixels;
    const eng::Vec3 centre = cam.screenToWorld({x, cam.worldToScreen(sun->position()).y}, 10);
    // Held by its edge nearest the way it goes, so the finger stays on the screen.
    const eng::Vec3 grip{c.right ? -0.7f : 0.7f, 0, 0};
    rt.scene.input.pointerDown(screenAt(sun->position() + grip));
    rt.step();
    rt.scene.input.pointerMove(screenAt(centre + grip));
    rt.step();
    ASSERT_NEAR(cam.worldToScreen(sun->position()).x, x, 0.05f);
    rt.scene.input.pointerUp(screenAt(centre + grip));
    rt.step();
    EXPECT_EQ(won(), c.wins);
    if (c.wins) {
        expectNear(harness::LevelGame::winSignAt(), level->position(), "win tick at the level node");
        waitSeconds(0.6);
        EXPECT_FALSE(find("Day")->activeSelf());
        EXPECT_TRUE(find("night")->activeSelf());
        choose("HardLevel50");
        choose("HardLevel51");
        EXPECT_TRUE(find("Day")->activeSelf());
        EXPECT_FALSE(find("night")->activeSelf());
        EXPECT_EQ(sun->localPosition(), home);
    } else {
        EXPECT_EQ(host->failTicks(), 1);
        waitSeconds(0.6);
        expectNear(sun->localPosition(), home, "the sun is sent back");
    }
}

INSTANTIATE_TEST_SUITE_P(HardLevel51, HardLevel51Sun,
                         ::testing::Values(SunCase{"RightJustPast", true, 1.0f, true},
                                           SunCase{"RightJustShort", true, -1.0f, false},
                                           SunCase{"LeftJustPast", false, 1.0f, true},
                                           SunCase{"LeftJustShort", false, -1.0f, false},
                                           SunCase{"InTheSky", true, -400.0f, false}),
                         sunName);

TEST_F(HardLevels, HardLevel51AReleaseWithTheSunUntouchedSaysNothing) {
    choose("HardLevel51");
    tapOn(find("Sun"));
    tap({-2.0f, -3.5f, 0});  // the grass: nothing there, the sun stays the last pressed node
    EXPECT_EQ(host->failTicks(), 0);
    EXPECT_FALSE(won());
}

}  // namespace
