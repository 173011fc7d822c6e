/*
 * Exercises pointer handling, the level base, the sign pools and the scene utilities on small node
 * trees built in code. A test builds nodes and sets their fields, wakes the tree, queues input at
 * world coordinates and then steps the runtime. Results are read from node state, the scene log or
 * the lists a Recorder fills. Input does nothing until a frame is stepped, so the order of
 * queueing and stepping is part of what is tested. The singleton slots, sign counters and miss
 * list are static, so they are shared beyond a single fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/anim.h"
#include "engine/physics/physics.h"
#include "engine/core/runtime.h"
#include "game/framework/level.h"
#include "game/erase/mask_finger.h"
#include "game/framework/utilities.h"

#include "tests/level_harness.h"

namespace {

std::string freshDir() { return harness::freshDir("fw"); }

// The content roots are needed by the tests that load sign templates. Turning the echo off only
// silences the output: lines still collect in scene.log, where tests search for them.
eng::RuntimeOptions testOptions() {
    return {.headless = true, .dataDir = freshDir(),
            .contentRoots = {TRICKBOX_TEST_CONTENT_DIR, TRICKBOX_CONTENT_DIR}, .echoLog = false};
}

using harness::screenAt;

// A draggable-object script that records what the base hands it.
class Recorder : public CheckClick {
public:
    ENG_TYPE_NAME(Recorder)
    std::vector<eng::Node*> clicks, endClicks, firstClicks;
    void HandleClick(eng::Node* n) override { clicks.push_back(n); }
    // The node may be null, when a release comes before any press has hit something. It is
    // recorded as it is, so the lists must not be dereferenced blindly.
    void HandleEndClick(eng::Node* n) override { endClicks.push_back(n); }
    void HandleFirstClick(eng::Node* n) override { firstClicks.push_back(n); }
};

// A level root with touchable children, built in code.
struct Fixture {
    eng::Runtime rt{testOptions()};
    // Refers into rt, so rt must stay declared above it: members are initialised in declaration
    // order.
    eng::Scene& scene = rt.scene;
    eng::Node* root = nullptr;

    Fixture() {
        root = scene.createNode("Level");
        root->add<Level>();
    }
    // Makes a child of the level with a 1 x 1 collider, large enough that a press 0.3 units off
    // the node's position still lands on it.
    eng::Node* touchable(const std::string& name, eng::Vec3 at) {
        eng::Node* n = scene.createNode(name, root);
        n->setLocalPosition(at);
        n->add<eng::Collider>()->size = {1, 1};
        return n;
    }
    // Kept out of the constructor so that a test can add children and set script fields before
    // anything wakes.
    void wake() { scene.awaken(root); }
    void down(float x, float y) { scene.input.pointerDown(screenAt(x, y)); }
    void move(float x, float y) { scene.input.pointerMove(screenAt(x, y)); }
    void up(float x, float y) { scene.input.pointerUp(screenAt(x, y)); }
    void frame() { rt.step(); }
};

// Compares each axis within 1e-4, since positions that went from world to screen and back carry
// float rounding.
void expectVec(eng::Vec3 got, eng::Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// ---- Pointer step ----

// A click quicker than a frame is still a click: the press on one frame, its release on the next.
TEST(CheckClickPointer, PressAndReleaseQueuedInOneFramePlayAsPressThenRelease) {
    Fixture f;
    eng::Node* box = f.touchable("Box", {1, 1, 0});
    auto* rec = box->add<Recorder>();
    f.wake();

    f.down(1, 1);
    f.up(1, 1);
    // Both events are already queued, yet this frame may consume only the press. The release waits
    // for the next frame, which gets no new input.
    f.frame();
    EXPECT_EQ(rec->clicks, std::vector<eng::Node*>{box});
    EXPECT_TRUE(rec->endClicks.empty());
    EXPECT_TRUE(rec->pressed);

    f.frame();
    EXPECT_EQ(rec->endClicks, std::vector<eng::Node*>{box});
    EXPECT_FALSE(rec->pressed) << "a later press on empty space must not drag the box";
}

// Every instance is told about a press or release, whichever node was hit, so b hears about box as
// well. The empty press leaves currentObj alone, so the second release hands out box again and
// both lists end as {box, box}.
TEST(CheckClickPointer, ReleaseAfterPressOnEmptySpaceChecksThePreviousNodeOncePerInstance) {
    Fixture f;
    eng::Node* box = f.touchable("Box", {1, 1, 0});
    auto* a = box->add<Recorder>();
    auto* b = f.touchable("Other", {-2, -2, 0})->add<Recorder>();
    f.wake();

    f.down(1, 1);
    f.frame();
    f.up(1, 1);
    f.frame();
    f.down(-1, 3);  // nothing there
    f.frame();
    EXPECT_EQ(a->clicks.size(), 1u);  // no handler for the empty press
    f.up(-1, 3);
    f.frame();
    for (Recorder* r : {a, b}) {
        EXPECT_EQ(r->endClicks, (std::vector<eng::Node*>{box, box}));
        EXPECT_EQ(r->currentObj, box);
        EXPECT_FALSE(r->pressed);
    }
}

TEST(CheckClickPointer, ReleaseBeforeAnyHitPassesEmpty) {
    Fixture f;
    auto* rec = f.touchable("Box", {1, 1, 0})->add<Recorder>();
    f.wake();
    f.down(-2, 3);
    f.frame();
    f.up(-2, 3);
    f.frame();
    // One call with a null node, not zero calls: a HandleEndClick override has to cope with null.
    EXPECT_EQ(rec->endClicks, std::vector<eng::Node*>{nullptr});
}

// The press at (1.3, 0.8) on a box at (1, 1) gives an offset of (-0.3, 0.2). With the pointer at
// (2.3, 2.8) the box therefore lands on (2, 3) and does not jump its centre to the pointer.
TEST(CheckClickPointer, DragKeepsTheOffsetOfThePress) {
    Fixture f;
    eng::Node* box = f.touchable("Box", {1, 1, 0.5f});
    auto* rec = box->add<Recorder>();
    rec->canMove = true;
    f.wake();
    f.down(1.3f, 0.8f);  // off the centre
    f.frame();
    f.move(2.3f, 2.8f);
    f.frame();
    expectVec(box->localPosition(), {2, 3, 0.5f});  // Z as it was
    f.up(2.3f, 2.8f);
    f.frame();
    f.move(0, 0);
    f.frame();
    expectVec(box->localPosition(), {2, 3, 0.5f});  // released: no longer follows
}

// The mover's script hears the click on the bell and has canMove set, but that does not let it
// drag a node that carries no script of its own.
TEST(CheckClickPointer, TappableNodeWithoutScriptIsNotDragged) {
    Fixture f;
    eng::Node* bell = f.touchable("Bell", {1, 1, 0});
    auto* rec = f.touchable("Mover", {-2, -2, 0})->add<Recorder>();
    rec->canMove = true;
    f.wake();
    f.down(1, 1);
    f.frame();
    f.move(2, 2);
    f.frame();
    EXPECT_EQ(rec->clicks, std::vector<eng::Node*>{bell});
    expectVec(bell->localPosition(), {1, 1, 0});
}

// The rail runs from defaultPosX - mountXDistance to defaultPosX + mountXDistance, here 0.5 - 1 =
// -0.5 to 0.5 + 1 = 1.5, with Y fixed at defaultPosY. The press is at the key's centre, so the
// drag offset is zero and the wanted X is the pointer's X, clamped.
TEST(CheckClickPointer, RailClampsXAndHoldsY) {
    struct Case { bool alsoCanMove; float toX, toY; float wantX; };
    const Case cases[] = {
        {false, 3.5f, 2.0f, 1.5f},    // past the right end
        {false, -4.0f, -3.0f, -0.5f}, // past the left end
        {false, 0.8f, 4.0f, 0.8f},    // inside: only Y is held
        {true, 3.5f, 2.0f, 1.5f},     // canMove too: still a rail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.toX << "," << c.toY << " canMove " << c.alsoCanMove);
        Fixture f;
        eng::Node* key = f.touchable("Key", {0.5f, -1, 0});
        auto* rec = key->add<Recorder>();
        rec->canMoveX = true;
        rec->canMove = c.alsoCanMove;
        rec->defaultPosX = 0.5f;
        rec->defaultPosY = -1;
        rec->mountXDistance = 1;
        f.wake();
        f.down(0.5f, -1);
        f.frame();
        f.move(c.toX, c.toY);
        f.frame();
        expectVec(key->localPosition(), {c.wantX, -1, 0});
    }
}

// While held, the scale changes by 0.3 times the pointer's vertical travel since the last frame.
// Reaching a bound, 0.3 or 1, sets all three axes to it, which drops the uneven proportions the
// balloon began with.
TEST(CheckClickPointer, ScaleStopsAtExactBoundsAndSnapsUniform) {
    Fixture f;
    eng::Node* balloon = f.touchable("Balloon", {0, 0, 0});
    balloon->setLocalScale({0.9f, 0.5f, 1});
    auto* rec = balloon->add<Recorder>();
    rec->canScale = true;
    f.wake();
    f.down(0, 0);
    f.frame();
    f.frame();  // first held frame: takes the pointer as the previous position
    expectVec(balloon->localScale(), {0.9f, 0.5f, 1});
    f.move(0, -1);  // d = -0.3 on every axis
    f.frame();
    // Y is now 0.2, already under the lower bound, and is not stopped: the bound is judged on X,
    // which is still 0.6.
    expectVec(balloon->localScale(), {0.6f, 0.2f, 0.7f});
    f.move(0, -2);  // X would be 0.3: the lower bound, made uniform
    f.frame();
    expectVec(balloon->localScale(), {0.3f, 0.3f, 0.3f});
    // The previous pointer position must keep following while the scale sits at its bound. If it
    // stayed at -2, the move back to 0 would add only 0.6 and end at 0.9, short of the upper bound
    // checked below.
    f.move(0, -5);
    f.frame();
    expectVec(balloon->localScale(), {0.3f, 0.3f, 0.3f});
    f.move(0, 0);  // +1.5
    f.frame();
    expectVec(balloon->localScale(), {1, 1, 1});
}

// The pressed balloon is scaled once by each instance in the scene, even by Other, which never
// sets canScale. Half a unit of travel gives 0.5 * 0.3 = 0.15 per instance, so 0.5 + 2 * 0.15 =
// 0.8. Adding another script to a level therefore changes how fast things scale.
TEST(CheckClickPointer, ScaleIsAdditiveOverInstances) {
    Fixture f;
    eng::Node* balloon = f.touchable("Balloon", {0, 0, 0});
    balloon->setLocalScale({0.5f, 0.5f, 0.5f});
    auto* own = balloon->add<Recorder>();
    own->canScale = true;
    f.touchable("Other", {-2, -3, 0})->add<Recorder>();
    f.wake();
    f.down(0, 0);
    f.frame();
    f.frame();
    f.move(0, 0.5f);  // each instance adds 0.15
    f.frame();
    expectVec(balloon->localScale(), {0.8f, 0.8f, 0.8f});
}

TEST(CheckClickPointer, PressOnErasableNodeCallsFirstClickOnly) {
    // Without a sprite the mask stays idle; carrying one is what the press looks at.
    Fixture f;
    eng::Node* picture = f.touchable("Picture", {1, 1, 0});
    // The mask is disabled, and the press must still take the node for an erasable one: carrying
    // the component is enough.
    picture->add<MaskFinger>()->setEnabled(false);
    auto* rec = f.touchable("Mover", {-2, -2, 0})->add<Recorder>();
    f.wake();
    f.down(1, 1);
    f.frame();
    EXPECT_EQ(rec->firstClicks, std::vector<eng::Node*>{picture});
    EXPECT_TRUE(rec->clicks.empty());
    // With pressed left false the picture is not dragged, although currentObj does move on to it.
    EXPECT_FALSE(rec->pressed);
    EXPECT_EQ(rec->currentObj, picture);
}

// ---- Finding the level ----

TEST(CheckClickParent, FindsTheNearestLevelWithinTheBound) {
    Fixture f;
    eng::Node* mid = f.scene.createNode("Mid", f.root);
    eng::Node* leaf = f.scene.createNode("Leaf", mid);
    auto* rec = leaf->add<Recorder>();
    eng::Node* lone = f.scene.createNode("Lone");
    auto* orphan = lone->add<Recorder>();

    // No frame is stepped in this test, so the time is set by hand. The walk adds deltaTime once
    // per parent step and gives up when the sum reaches 5.
    f.scene.time.deltaTime = 1.0f / 90;
    eng::Node* out = nullptr;
    EXPECT_EQ(rec->GetTransformParent(out), f.root);
    EXPECT_EQ(out, f.root);
    // Filled with a real node first, to show that a failed search overwrites it with null.
    out = leaf;
    EXPECT_EQ(orphan->GetTransformParent(out), nullptr);
    EXPECT_EQ(out, nullptr);

    // Frame times of 2 s: the walk gives up after three steps (2 + 2 + 2 >= 5).
    eng::Node* chain = f.root;
    for (int i = 0; i < 4; ++i) chain = f.scene.createNode("Step" + std::to_string(i), chain);
    auto* deep = chain->add<Recorder>();
    f.scene.time.deltaTime = 2.0f;
    out = leaf;
    EXPECT_EQ(deep->GetTransformParent(out), nullptr);
    EXPECT_EQ(out, nullptr);
    // The level is four parents up. At 1 s a step the sum is only 4 when it is reached, below the
    // limit of 5, so the same walk now succeeds.
    f.scene.time.deltaTime = 1.0f;
    EXPECT_EQ(deep->GetTransformParent(out), f.root);
}

// ---- Level base ----

TEST(LevelBase, ResetWithoutNodesIsQuietAndHidesThemWhenSet) {
    Fixture f;
    auto* level = f.root->get<Level>();
    f.wake();
    level->ResetLevel();  // nothing set: nothing to do
    eng::Node* marker = f.scene.createNode("Marker", f.root);
    eng::Node* dialog = f.scene.createNode("Dialog", f.root);
    // Both nodes start active, so the cleared flags below are the work of ResetLevel.
    level->mousePoint = marker;
    level->dialog = dialog;
    level->ResetLevel();
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_FALSE(dialog->activeSelf());
}

// Calls ShowMousePoint from its update, so stepping a frame is enough to move, show or hide the
// marker.
class MarkerLevel : public Level {
public:
    ENG_TYPE_NAME(MarkerLevel)
    void onUpdate() override { ShowMousePoint(); }
};

TEST(LevelBase, PointerMarkerFollowsTheHeldPointer) {
    Fixture f;
    eng::Node* root = f.scene.createNode("Marked");
    auto* level = root->add<MarkerLevel>();
    level->mousePoint = f.scene.createNode("Marker", root);
    // Starts hidden, so that the active flag seen after the press can only come from
    // ShowMousePoint.
    level->mousePoint->setActiveQuiet(false);
    f.scene.awaken(root);
    f.down(1, 2);
    f.frame();
    EXPECT_TRUE(level->mousePoint->activeSelf());
    expectVec(level->mousePoint->position(), {1, 2, 0});
    f.up(1, 2);
    f.frame();
    EXPECT_FALSE(level->mousePoint->activeSelf());
}

// No frame runs between switching off and counting, so the delay must be cancelled inside
// setActive or setEnabled themselves. Left pending, it could fire for a level that is no longer in
// play.
TEST(LevelBase, WinDelayIsCancelledWhenTheLevelGoesInactive) {
    Fixture f;
    auto* level = f.root->get<Level>();
    level->timeToGoNextLevel = 0.5f;
    f.wake();
    level->HandleWin(nullptr);
    EXPECT_EQ(f.scene.pendingDelays(), 1u);
    f.root->setActive(false);
    EXPECT_EQ(f.scene.pendingDelays(), 0u);

    f.root->setActive(true);
    level->HandleWin(nullptr);
    level->setEnabled(false);  // the base disable step cancels too
    EXPECT_EQ(f.scene.pendingDelays(), 0u);
}

// ---- Signs ----

struct SignFixture : Fixture {
    Mn_Tick_Sign* signs = nullptr;
    eng::Node* a = nullptr;
    eng::Node* b = nullptr;
    SignFixture() {
        // The holder stands outside the level root, so switching the level off does not switch off
        // the sign service.
        eng::Node* holder = scene.createNode("TickSigns");
        signs = holder->add<Mn_Tick_Sign>();
        a = scene.createNode("A", root);
        a->setLocalPosition({1, 2, 0});
        b = scene.createNode("B", root);
        b->setLocalPosition({-1, -2, 0});
        scene.awaken(holder);
        wake();
    }
};

TEST(TickSign, PoolsOneInactiveSignOfEachKindAtTheTop) {
    SignFixture f;
    ASSERT_EQ(Mn_Tick_Sign::instance.get(), f.signs);
    for (auto* pool : {&f.signs->listTickFail, &f.signs->listTickWin, &f.signs->listTickClick}) {
        ASSERT_EQ(pool->size(), 1u);
        EXPECT_EQ(pool->front()->parent(), nullptr);
        EXPECT_FALSE(pool->front()->activeSelf());
    }
}

// A sign stays up for about 0.4 s. The second request comes at 0.1 s and must neither move the
// sign nor restart its timer: a restart would keep it visible until about 0.5 s, and the check at
// 0.42 s would fail.
TEST(TickSign, SecondFailWithinTheDelayIsDroppedAndTheFirstHidesOnTime) {
    SignFixture f;
    eng::Node* sign = f.signs->listTickFail.front();
    f.signs->SetTickFail(f.a);
    f.rt.runSeconds(0.1);
    f.signs->SetTickFail(f.b);
    EXPECT_TRUE(sign->activeSelf());
    expectVec(sign->position(), f.a->position());
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, 1);
    f.rt.runSeconds(0.28);  // 0.38 s after the first
    EXPECT_TRUE(sign->activeSelf());
    f.rt.runSeconds(0.04);  // 0.42 s
    EXPECT_FALSE(sign->activeSelf());
}

// The delay that drops a repeated request is kept per kind: a win shown 0.2 s earlier does not
// block a fail.
TEST(TickSign, WinAndFailShowTogether) {
    SignFixture f;
    f.signs->SetTickWin(f.a);
    f.rt.runSeconds(0.2);
    f.signs->SetTickFail(f.b);
    EXPECT_TRUE(f.signs->listTickWin.front()->activeSelf());
    EXPECT_TRUE(f.signs->listTickFail.front()->activeSelf());
    expectVec(f.signs->listTickWin.front()->position(), f.a->position());
    expectVec(f.signs->listTickFail.front()->position(), f.b->position());
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, 1);
    EXPECT_EQ(Mn_Tick_Sign::failTicksShown, 1);
}

// The timer that hides a sign belongs to the sign service. Unlike the level's win delay, it is not
// cancelled with the level; otherwise the sign would stay on screen.
TEST(TickSign, SignOutlivesTheLevelThatAskedForIt) {
    SignFixture f;
    f.signs->SetTickFail(f.a);
    f.root->setActive(false);
    EXPECT_TRUE(f.signs->listTickFail.front()->activeSelf());
    f.rt.runSeconds(0.45);
    EXPECT_FALSE(f.signs->listTickFail.front()->activeSelf());
}

TEST(FinishTickSign, StaysWhileItsAnimationPlays) {
    Fixture f;
    eng::Node* n = f.scene.createNode("FinishTick");
    auto* anim = n->add<eng::Animation>();
    eng::Animation::State st;
    st.duration = 0.5f;
    anim->states["Shine"] = st;
    auto* tick = n->add<FinishTick>();
    f.scene.awaken(n);
    EXPECT_EQ(FinishTick::Instance.get(), tick);
    anim->play("Shine");
    tick->FnTickWin();
    EXPECT_TRUE(n->activeSelf());
    // The state lasts 0.5 s, so at 0.6 s nothing is playing any more and the next FnTickWin hides
    // the node.
    f.rt.runSeconds(0.6);
    tick->FnTickWin();
    EXPECT_FALSE(n->activeSelf());
}

// ---- Scene utilities ----

TEST(SceneUtilities, GetChildWalksDepthFirstIncludingInactive) {
    Fixture f;
    eng::Node* p = f.scene.createNode("P");
    eng::Node* a = f.scene.createNode("A", p);
    eng::Node* deepX = f.scene.createNode("X", a);
    deepX->setActiveQuiet(false);
    a->setActiveQuiet(false);
    f.scene.createNode("X", p);
    EXPECT_EQ(Get_Child_Obj::Get_Child(p, "X"), deepX);
    EXPECT_EQ(Get_Child_Obj::Get_Child(p, "P"), p);
    EXPECT_EQ(Get_Child_Obj::Get_Child(p, "x"), nullptr);
    EXPECT_EQ(Get_Child_Obj::Get_Child(p, "Missing"), nullptr);

    Get_Child_Obj::Hide_AllChild(p);
    // Hiding covers the children but not the node passed in.
    EXPECT_TRUE(p->activeSelf());
    for (eng::Node* c : p->children()) EXPECT_FALSE(c->activeSelf());
}

// A sign under a parked parent is not visible, yet its own flag is on, so the pool counts it as
// taken. When no entry is free the result is null and the pool is not extended, so callers must be
// ready for null.
TEST(SceneUtilities, PoolTreatsOwnFlagOnlyAsInUse) {
    Fixture f;
    eng::Node* parked = f.scene.createNode("Parked");
    parked->setActiveQuiet(false);
    eng::Node* underParked = f.scene.createNode("Sign", parked);  // own flag on
    eng::Node* freeOne = f.scene.createNode("Sign2");
    freeOne->setActiveQuiet(false);
    EXPECT_EQ(Base_Pooling::GetObjectPool({underParked}), nullptr);
    EXPECT_EQ(Base_Pooling::GetObjectPool({underParked, freeOne}), freeOne);
    EXPECT_EQ(Base_Pooling::GetObjectPool({}), nullptr);
}

TEST(SceneUtilities, PoolMakersCopyInOrderUnderTheRightParent) {
    Fixture f;
    auto tpl = f.rt.resources.loadTemplate("TickIcon/TickWin/TickWin");
    eng::Node* holder = f.scene.createNode("Holder");
    auto active = Base_Pooling::Pooling_Objects_Active(*tpl, 3, f.scene, holder);
    ASSERT_EQ(active.size(), 3u);
    // Compares the whole list: the copies are the holder's only children and stand in the order in
    // which they were returned.
    EXPECT_EQ(holder->children(), active);
    for (eng::Node* n : active) EXPECT_TRUE(n->activeSelf());
    auto parked = Base_Pooling::Pooling_Objects_InActive(*tpl, 2, f.scene);
    ASSERT_EQ(parked.size(), 2u);
    for (eng::Node* n : parked) {
        EXPECT_EQ(n->parent(), nullptr);
        EXPECT_FALSE(n->activeSelf());
    }
    // A count of zero or below gives an empty pool.
    EXPECT_TRUE(Base_Pooling::Pooling_Objects_Active(*tpl, 0, f.scene, holder).empty());
    EXPECT_TRUE(Base_Pooling::Pooling_Objects_InActive(*tpl, -1, f.scene).empty());
}

// A pool asked for under a parent that is missing is still made, at the top of the scene, and
// the log says which pool lost its parent.
TEST(SceneUtilities, PoolMakersWithAnEmptyParentStillMakeThePoolAndSaySo) {
    struct Case { bool active; };
    for (Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.active ? "active" : "inactive");
        Fixture f;
        auto tpl = f.rt.resources.loadTemplate("TickIcon/TickWin/TickWin");
        auto pool = c.active ? Base_Pooling::Pooling_Objects_Active(*tpl, 2, f.scene, nullptr)
                             : Base_Pooling::Pooling_Objects_InActive(*tpl, 2, f.scene, nullptr);
        ASSERT_EQ(pool.size(), 2u);
        for (eng::Node* n : pool) {
            EXPECT_EQ(n->parent(), nullptr);
            EXPECT_EQ(n->activeSelf(), c.active);
        }
        // One single line has to be an error, name the pool and mention the missing parent; the
        // three facts spread over several lines would not do.
        bool said = false;
        for (auto& line : f.scene.log.lines())
            said |= line.level == eng::Log::Level::Error && line.text.find("TickWin") != std::string::npos &&
                    line.text.find("no parent") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

// A look-up that finds nothing stays empty, and is logged and recorded with the node's name
// and the level it was made for; hits are neither.
TEST(SceneUtilities, GetChildMissesAreLoggedAndRecordedWithTheLevel) {
    Fixture f;  // root "Level" carries a Level
    eng::Node* room = f.scene.createNode("Room", f.root);
    f.scene.createNode("Lamp", room);
    eng::Node* outside = f.scene.createNode("Outside");
    // The list is static, so it is emptied before the look-ups to drop earlier misses and again at
    // the end to leave none behind.
    Get_Child_Obj::misses.clear();

    EXPECT_NE(Get_Child_Obj::Get_Child(room, "Lamp"), nullptr);
    EXPECT_TRUE(Get_Child_Obj::misses.empty());

    // Level is the name of the nearest node with a Level, counting the start node itself, and
    // under is the path of the start node. Outside any level the first is empty; with a null
    // parent both are.
    struct Case { const eng::Node* parent; const char* name; const char* level; const char* under; };
    const Case cases[] = {
        {room, "Lamb", "Level", "Level/Room"},
        {f.root, "lamp", "Level", "Level"},
        {outside, "Lamp", "", "Outside"},
        {nullptr, "Lamp", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Get_Child_Obj::Get_Child(c.parent, c.name), nullptr) << c.name;
    // Must stop the test on a mismatch, because the loop below indexes misses by the position of
    // each case.
    ASSERT_EQ(Get_Child_Obj::misses.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Get_Child_Obj::misses[i].node, cases[i].name);
        EXPECT_EQ(Get_Child_Obj::misses[i].level, cases[i].level);
        EXPECT_EQ(Get_Child_Obj::misses[i].under, cases[i].under);
    }
    EXPECT_TRUE(f.scene.log.contains("Level: no node named \"Lamb\" under Level/Room"));
    EXPECT_TRUE(f.scene.log.contains("no node named \"Lamp\" under Outside"));
    Get_Child_Obj::misses.clear();
}

// Without its sign templates the sign service logs what is missing and drops every request.
TEST(TickSigns, MissingTemplatesAreAnErrorAndRequestsAreDropped) {
    eng::Scene bare;  // no resources at all
    bare.log.setEcho(false);
    eng::Node* n = bare.createNode("Signs");
    auto* signs = n->add<Mn_Tick_Sign>();
    eng::Node* at = bare.createNode("At");
    bare.awaken(n);
    EXPECT_TRUE(bare.log.contains("Mn_Tick_Sign: no resources to load TickIcon/TickWin/TickWin"));
    EXPECT_TRUE(signs->listTickWin.empty());
    // The counter is static, so it is compared with its value before the requests and not with
    // zero.
    const int wins = Mn_Tick_Sign::winTicksShown;
    signs->SetTickWin(at);
    signs->SetTickFail(at);
    signs->SetTickClick({0, 0, 0});
    EXPECT_EQ(Mn_Tick_Sign::winTicksShown, wins);
}

// Both calls cover only as many nodes as the list has slots. With one slot for two nodes, only a
// is saved and put back, while b stays at (8, 8). The caller must size the list to the nodes
// beforehand.
TEST(SceneUtilities, DefaultPositionsRecordAndRestoreWithShortLists) {
    Fixture f;
    eng::Node* a = f.scene.createNode("A");
    eng::Node* b = f.scene.createNode("B");
    a->setPosition({1, 2, 0});
    b->setPosition({3, 4, 0});
    std::vector<eng::Vec3> saved(1);
    StaticFunction::GetDefaultPos(saved, {a, b});
    expectVec(saved[0], {1, 2, 0});
    a->setPosition({9, 9, 0});
    b->setPosition({8, 8, 0});
    StaticFunction::ResetDefaultPos(saved, {a, b});  // short list: only what it has
    expectVec(a->position(), {1, 2, 0});
    expectVec(b->position(), {8, 8, 0});
    // a is back at (1, 2) and b is at (8, 8), so the differences are 7 and 6.
    EXPECT_FLOAT_EQ(StaticFunction::GetDistanceByMagnitude(a, b), std::sqrt(49.0f + 36.0f));
}

// The index picks a child of the container, and the switch reaches every behaviour below it,
// including those on inactive nodes such as hidden. An index past the last child, 5 here with a
// single level, changes nothing.
TEST(SceneUtilities, BehavioursOfOneLevelSwitchTogether) {
    Fixture f;
    eng::Node* container = f.scene.createNode("Levels");
    f.root->setParent(container);
    eng::Node* hidden = f.scene.createNode("Hidden", f.root);
    hidden->setActiveQuiet(false);
    auto* inner = hidden->add<Recorder>();
    auto* level = f.root->get<Level>();
    StaticFunction::DeactiveBehaviour(container, 0);
    EXPECT_FALSE(level->enabled());
    EXPECT_FALSE(inner->enabled());
    StaticFunction::ActiveBehaviour(container, 0);
    EXPECT_TRUE(level->enabled());
    EXPECT_TRUE(inner->enabled());
    StaticFunction::DeactiveBehaviour(container, 5);  // no such child: nothing
    EXPECT_TRUE(level->enabled());
}

}  // namespace
