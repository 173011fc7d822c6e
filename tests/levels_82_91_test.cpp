// Levels 82 to 91 (the drawn face, the cola fountain, the drawbridge, the car wash, the lamp
// bulb and the museum frame) on the real main scene, through the real input path: trigger
// contacts that begin and end while a node is carried, what a release away from the target
// does, and what a visit after a win finds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"
#include "tests/level_harness.h"

// The level classes live in their own sources: the tests reach them through the nodes, the
// scene values and the player's gestures.
namespace {

using eng::Vec3;
using harness::expectNear;

eng::Behaviour* behaviourOf(eng::Node* n, const std::string& type) {
    for (auto* b : n->getAll<eng::Behaviour>())
        if (b->typeName() == type) return b;
    return nullptr;
}

bool boolField(eng::Node* n, const std::string& type, const std::string& field) {
    eng::Behaviour* b = behaviourOf(n, type);
    EXPECT_NE(b, nullptr) << type << " on " << n->name;
    if (!b) return false;
    const bool* v = harness::sceneValue<bool>(b, field);
    EXPECT_NE(v, nullptr) << field;
    return v && *v;
}

class DragLevel : public harness::LevelTest {
protected:
    // Press on the node, carry it to `to` in short steps, let go there: the physics sees
    // every step on the way.
    // `nodeTo` is where the node's own position ends up.
    void carry(eng::Node* n, Vec3 nodeTo) { carryFrom(grabPoint(n), nodeTo, n); }
    void carryFrom(Vec3 from, Vec3 nodeTo, eng::Node* n) {
        const Vec3 grab = from - n->position();
        const Vec3 start = n->position();
        rt.scene.input.pointerDown(screenAt(from));
        rt.step();
        for (int i = 1; i <= 12; ++i) {
            const float k = i / 12.0f;
            rt.scene.input.pointerMove(screenAt(start * (1 - k) + nodeTo * k + grab));
            rt.step();
        }
        rt.scene.input.pointerUp(screenAt(nodeTo + grab));
        rt.step();
    }
    // Where a finger takes hold of the node: its collider's centre.
    static Vec3 grabPoint(eng::Node* n) {
        auto* c = n->get<eng::Collider>();
        const eng::Vec3 p = n->position();
        return c ? Vec3{p.x + c->offset.x, p.y + c->offset.y, 0} : p;
    }
};

// ---- Level 82: the drawn face ----

TEST_F(DragLevel, Level82AReleaseBeforeAnyPaintIsAMissTheFirstAfterAStrokeWins) {
    choose("Level82");
    MaskFinger* face = mask("drawnFaces0");
    const int fails = host->failTicks(), wins = host->winTicks();

    // Paint put on by hand and then a tap beside the face: the tap finds paint and wins. But
    // first a tap with nothing painted: a miss that wipes nothing it could keep.
    tap({2.4f, -0.6f, 0});
    EXPECT_EQ(host->failTicks(), fails + 1);
    EXPECT_FALSE(face->HavePixelColor());
    expectNear(failSignAt(), level->position(), "the cross shows at the level");

    // A stroke across the face, released: one outcome, the win.
    rt.scene.input.pointerDown(screenAt({-0.6f, 0.6f, 0}));
    rt.step();
    for (int i = 1; i <= 6; ++i) {
        rt.scene.input.pointerMove(screenAt({-0.6f + 0.1f * i, 0.6f, 0}));
        rt.step();
    }
    EXPECT_TRUE(face->HavePixelColor());
    rt.scene.input.pointerUp(screenAt({0, 0.6f, 0}));
    rt.step();
    EXPECT_EQ(host->winTicks(), wins + 1);
    EXPECT_EQ(host->failTicks(), fails + 1) << "a release has one outcome";
    waitSeconds(0.6);
    EXPECT_FALSE(find("drawFaceContains")->activeSelf());
    EXPECT_FALSE(find("blankFace")->activeSelf());
    EXPECT_TRUE(find("happyFace")->activeSelf());

    // The next visit starts with the empty face and a clean surface.
    waitSeconds(2.0);
    leaveCompletedLevel();
    choose("Level82");
    EXPECT_TRUE(find("drawFaceContains")->activeSelf());
    EXPECT_TRUE(find("blankFace")->activeSelf());
    EXPECT_FALSE(find("happyFace")->activeSelf());
    EXPECT_FALSE(mask("drawnFaces0")->HavePixelColor());
}

// ---- Level 83: the bottle's sweet check ----

// Two sweets: the one that leaves clears the bottle, although the other is still inside.
TEST(CocaScript, FollowsTheLastContactWithASweetAndIgnoresOtherNodes) {
    eng::Scene s;
    s.log.setEcho(false);
    eng::Node* bottle = s.createNode("Coca");
    bottle->add<eng::Collider>()->size = {1, 1};
    bottle->get<eng::Collider>()->isTrigger = true;
    bottle->add<eng::Rigidbody>()->type = eng::Rigidbody::Type::Static;
    ASSERT_NE(bottle->addComponent(eng::createComponent("CocaScript")), nullptr);
    auto sweet = [&](const std::string& name, const std::string& tag) {
        eng::Node* n = s.createNode(name);
        n->tag = tag;
        n->setLocalPosition({3, 0, 0});
        n->add<eng::Collider>()->size = {0.3f, 0.3f};
        s.awaken(n);
        return n;
    };
    s.awaken(bottle);
    eng::Node* a = sweet("Mentos0", "Mentos");
    eng::Node* b = sweet("Mentos1", "Mentos");
    eng::Node* straw = sweet("Straw", "");
    auto has = [&] { return boolField(bottle, "CocaScript", "HaveMentos"); };

    s.step(1.0 / 90);
    EXPECT_FALSE(has());
    straw->setPosition({0, 0, 0});
    s.step(1.0 / 90);
    EXPECT_FALSE(has()) << "only a sweet counts";
    a->setPosition({0.1f, 0, 0});
    s.step(1.0 / 90);
    EXPECT_TRUE(has());
    b->setPosition({-0.1f, 0, 0});
    s.step(1.0 / 90);
    straw->setPosition({3, 0, 0});
    s.step(1.0 / 90);
    EXPECT_TRUE(has()) << "the straw leaving changes nothing";
    a->setPosition({3, 0, 0});
    s.step(1.0 / 90);
    EXPECT_FALSE(has()) << "the last contact event wins, with Mentos1 still inside";
}

TEST_F(DragLevel, Level83ASweetLetGoOutsideHopsBackAndTheNextVisitFindsTheBottleEmpty) {
    choose("Level83");
    eng::Node* mint = find("Mentos2");
    eng::Node* other = find("Mentos0");
    const Vec3 home = mint->localPosition();
    const int fails = host->failTicks(), wins = host->winTicks();

    carry(mint, {-0.5f, 1.2f, 0});
    EXPECT_EQ(mint->localPosition(), home) << "back at once, no tween";
    EXPECT_EQ(host->failTicks(), fails + 1);
    expectNear(failSignAt(), mint->position(), "the cross shows where the sweet is now");

    carry(mint, {1.3f, 1.3f, 0});
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), find("Coca")->position(), "the tick shows at the bottle");
    EXPECT_TRUE(find("Fountain")->activeSelf());
    waitSeconds(2.0);
    leaveCompletedLevel();

    // Coming back: the sweet is on its plate again and the bottle holds none, so a sweet let
    // go on the table is a miss, not a second win.
    choose("Level83");
    EXPECT_EQ(mint->localPosition(), home);
    EXPECT_FALSE(find("Fountain")->activeSelf());
    const int failsThen = host->failTicks(), winsThen = host->winTicks();
    carry(other, {-0.5f, 1.2f, 0});
    EXPECT_EQ(host->winTicks(), winsThen);
    EXPECT_EQ(host->failTicks(), failsThen + 1);
}

// ---- Level 87: the drawbridge ----

TEST_F(DragLevel, Level87AnyContactOnTheLeftHalfConnectsItAndAWinStaysOneUntilTheReset) {
    choose("Level87");
    eng::Node* left = find("LeftBrige");
    eng::Node* right = find("RightBrige");
    eng::Node* yellow = find("YellowCar");
    const Vec3 leftHome = left->localPosition(), rightHome = right->localPosition();
    const Vec3 yellowHome = yellow->localPosition();
    const int wins = host->winTicks();

    // One half pushed all the way does not reach the other: nothing happens.
    carry(left, left->position() + Vec3{1.5f, 0.3f, 0});
    EXPECT_NEAR(left->localPosition().x, leftHome.x + 0.6f, 1e-4f) << "slides no farther than its range";
    EXPECT_NEAR(left->localPosition().y, leftHome.y, 1e-4f) << "held on its line";
    waitSeconds(3.0);
    EXPECT_EQ(host->winTicks(), wins);

    // A stranger in the left half's trigger area connects it just as well as the right half.
    eng::Node* stranger = rt.scene.createNode("Stranger", level);
    stranger->add<eng::Collider>()->size = {0.3f, 0.3f};
    stranger->setPosition(left->position() + Vec3{-0.9f, 0, 0});
    rt.scene.awaken(stranger);
    rt.step();
    EXPECT_TRUE(boolField(left, "CheckBrige87", "connectBrige"));
    tap(right->position());
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), find("posEndTick")->position());
    stranger->setActive(false);

    // Won: the cars drive, and further releases show nothing more.
    carry(right, right->position() + Vec3{-1.0f, 0, 0});
    EXPECT_EQ(host->winTicks(), wins + 1);
    waitSeconds(1.0);
    EXPECT_GT(yellow->localPosition().x, yellowHome.x + 1.0f) << "the yellow car is on its way";
    waitSeconds(2.0);
    leaveCompletedLevel();

    choose("Level87");
    EXPECT_EQ(left->localPosition(), leftHome);
    EXPECT_EQ(right->localPosition(), rightHome);
    EXPECT_EQ(yellow->localPosition(), yellowHome);
    waitSeconds(0.5);
    EXPECT_EQ(yellow->localPosition(), yellowHome) << "the drive does not carry on";
    EXPECT_FALSE(boolField(left, "CheckBrige87", "connectBrige"));
}

// ---- Level 88: the tap and the blue car ----

enum class Release88 { TapNeverMoved, TapFarAway, TapNextToCar, CarFarAway, CarUnderTap };

struct Case88 {
    const char* name;
    Release88 what;
    bool water, won, failTick, tapLocked;
};
void PrintTo(const Case88& c, std::ostream* os) { *os << c.name; }

class Level88Releases : public DragLevel, public ::testing::WithParamInterface<Case88> {};

TEST_P(Level88Releases, WhatEachReleaseDoes) {
    const Case88& c = GetParam();
    choose("Level88");
    eng::Node* tap = find("WaterTap");
    eng::Node* car = find("BlueCar");
    const Vec3 tapHome = tap->localPosition();
    const int fails = host->failTicks(), wins = host->winTicks();
    switch (c.what) {
        case Release88::TapNeverMoved: carry(tap, tap->position()); break;
        case Release88::TapFarAway: carry(tap, {-1.8f, 0.5f, 0}); break;
        case Release88::TapNextToCar: carry(tap, car->position() + Vec3{-0.5f, 0.2f, 0}); break;
        case Release88::CarFarAway: carry(car, tap->position() + Vec3{1.2f, 0.6f, 0}); break;
        case Release88::CarUnderTap: carry(car, tap->position() + Vec3{0.6f, 0.4f, 0}); break;
    }
    EXPECT_EQ(find("Water")->activeSelf(), c.water);
    EXPECT_EQ(host->winTicks(), wins + (c.won ? 1 : 0));
    EXPECT_EQ(host->failTicks(), fails + (c.failTick ? 1 : 0));
    EXPECT_EQ(tap->get<CheckClick>()->canMove, !c.tapLocked);
    if (c.water) expectNear(tap->position(), car->position(), "the tap is on the car");
    if (c.won) expectNear(winSignAt(), car->position(), "the tick shows at the car");
    waitSeconds(0.6);
    if (c.what == Release88::TapFarAway) {
        EXPECT_EQ(tap->localPosition(), tapHome) << "sent back home";
    }
    if (c.water) {
        const float maskHome = -5.2f;
        waitSeconds(0.9);
        EXPECT_GT(find("Mask")->position().x, maskHome + 1.0f) << "the foam sweeps in";
        if (!c.won) {
            waitSeconds(1.2);
            EXPECT_NEAR(find("Mask")->position().x, 0.0f, 1e-3f) << "the foam has swept in";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Level88, Level88Releases,
    ::testing::Values(Case88{"TapNeverMoved", Release88::TapNeverMoved, false, false, false, false},
                      Case88{"TapFarAway", Release88::TapFarAway, false, false, true, false},
                      Case88{"TapNextToCar", Release88::TapNextToCar, true, false, false, true},
                      Case88{"CarFarAway", Release88::CarFarAway, false, false, false, false},
                      Case88{"CarUnderTap", Release88::CarUnderTap, true, true, false, true}),
    [](const ::testing::TestParamInfo<Case88>& info) { return std::string(info.param.name); });

// The tap left on the car still lets the car win, and a visit after the win starts dry.
TEST_F(DragLevel, Level88TheTapLockedOnTheCarThenTheCarWinsAndTheNextVisitStartsOver) {
    choose("Level88");
    eng::Node* tap = find("WaterTap");
    eng::Node* car = find("BlueCar");
    const Vec3 tapHome = tap->localPosition(), maskHome = find("Mask")->localPosition();
    const Vec3 carHome = car->localPosition();
    carry(tap, car->position() + Vec3{-0.4f, 0.2f, 0});
    ASSERT_TRUE(find("Water")->activeSelf());
    const int wins = host->winTicks();
    carry(car, car->position() + Vec3{0.3f, 0, 0});
    EXPECT_EQ(host->winTicks(), wins + 1);
    waitSeconds(2.5);
    leaveCompletedLevel();
    choose("Level88");
    EXPECT_FALSE(find("Water")->activeSelf());
    EXPECT_EQ(tap->localPosition(), tapHome);
    EXPECT_EQ(car->localPosition(), carHome) << "the car is back in its place, clear of the tap";
    EXPECT_EQ(find("Mask")->localPosition(), maskHome);
    EXPECT_TRUE(tap->get<CheckClick>()->canMove);
    waitSeconds(1.0);
    EXPECT_EQ(find("Mask")->localPosition(), maskHome) << "no foam sweep left over";
}

// ---- Level 89: the lamp ----

TEST_F(DragLevel, Level89TheBulbLightsTheLampOnlyInItsSocketAndAVisitAfterAWinIsDarkAgain) {
    choose("Level89");
    eng::Node* bulb = find("botDen");
    eng::Node* lamp = find("topDen");
    const Vec3 home = bulb->localPosition();
    const int handOvers = host->handOvers(), fails = host->failTicks();

    carry(bulb, {-1.0f, 0.5f, 0});
    waitSeconds(0.6);
    expectNear(bulb->localPosition(), home, "dropped back onto the table");
    EXPECT_FALSE(boolField(lamp, "CheckLight70", "isCheck"));
    EXPECT_EQ(host->failTicks(), fails) << "no cross";

    const int wins = host->winTicks();
    carry(bulb, {0, 1.2f, 0});
    EXPECT_EQ(host->winTicks(), wins) << "no tick: the lamp lights instead";
    waitSeconds(0.2);
    EXPECT_TRUE(lamp->activeSelf());
    waitSeconds(0.2);
    EXPECT_FALSE(lamp->activeSelf());
    EXPECT_FALSE(bulb->activeSelf());
    EXPECT_TRUE(find("finishDen")->activeSelf());
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(1.2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
    leaveCompletedLevel();

    // The light check was on when the level was left; the next visit must not find it so.
    choose("Level89");
    EXPECT_TRUE(lamp->activeSelf());
    EXPECT_FALSE(find("finishDen")->activeSelf());
    EXPECT_EQ(bulb->localPosition(), home);
    EXPECT_FALSE(boolField(lamp, "CheckLight70", "isCheck"));
    const int handOversThen = host->handOvers();
    carry(bulb, {-1.0f, 0.5f, 0});
    waitSeconds(2.0);
    EXPECT_EQ(host->handOvers(), handOversThen);
    EXPECT_TRUE(lamp->activeSelf());
}

// ---- Level 91: the frame ----

TEST_F(DragLevel, Level91TheFrameStaysWhereItIsLetGoUnlessItIsOverTheMan) {
    choose("Level91");
    eng::Node* frame = find("paintingFrame");
    eng::Node* spot = find("checkObject");
    const Vec3 home = frame->localPosition();
    const int fails = host->failTicks(), wins = host->winTicks(), handOvers = host->handOvers();

    // Just beyond its reach (1 world unit in this scene): it stays, with no cross.
    const Vec3 near = spot->position() + Vec3{-1.05f, 0, 0};
    carry(frame, near);
    waitSeconds(1.0);
    expectNear(frame->position(), near);
    EXPECT_EQ(host->failTicks(), fails);
    EXPECT_EQ(host->winTicks(), wins);

    // The help panel resets the level: the frame goes back against the wall.
    Mn_Main_UI* ui = Mn_Main_UI::instance;
    ui->ShowHelpInfor(ui->currentLevel);
    waitSeconds(0.3);
    ui->CloseHelpInfor(ui->currentLevel);
    waitSeconds(0.3);
    EXPECT_EQ(frame->localPosition(), home);

    carry(frame, spot->position() + Vec3{-0.9f, 0, 0});
    EXPECT_EQ(host->winTicks(), wins + 1);
    expectNear(winSignAt(), spot->position(), "the tick shows at the man");
    waitSeconds(0.7);
    EXPECT_EQ(host->handOvers(), handOvers);
    waitSeconds(0.2);
    EXPECT_EQ(host->handOvers(), handOvers + 1);
}

}  // namespace
