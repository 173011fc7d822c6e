// Scene tree, behaviour lifecycle, delayed actions and tweens.
#include <gtest/gtest.h>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"

using namespace eng;

namespace {

// Records every lifecycle call as "<node>.<step>".
std::vector<std::string>* journal = nullptr;

// While journal is null, note() does nothing, so a Probe can be called outside a running test
// without writing anywhere.
class Probe : public Behaviour {
public:
    ENG_TYPE_NAME(Probe)
    void note(const char* step) { if (journal) journal->push_back(node()->name + "." + step); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); }
    void onDisable() override { note("disable"); }
};

struct SceneFixture : ::testing::Test {
    std::vector<std::string> calls;
    Scene scene;
    void SetUp() override { journal = &calls; scene.log.setEcho(false); }
    void TearDown() override { journal = nullptr; }
    // The Probe is attached before the node is awakened, so its create and enable calls show up
    // only once a test awakens the node.
    Node* make(const std::string& name, Node* parent = nullptr, bool withProbe = true) {
        Node* n = scene.createNode(name, parent);
        if (withProbe) n->add<Probe>();
        return n;
    }
};

}  // namespace

TEST_F(SceneFixture, LifecycleOrderAcrossActivation) {
    Node* root = make("root");
    Node* child = make("child", root);
    // Cleared before awaken(), so the walk from root passes the child over and it gets no create
    // yet.
    child->setActiveQuiet(false);
    scene.awaken(root);
    EXPECT_EQ(calls, (std::vector<std::string>{"root.create", "root.enable"}));
    calls.clear();

    scene.step(0.01);
    scene.step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"root.start", "root.update", "root.update"}));
    calls.clear();

    child->setActive(true);  // first time live: created now, started next frame
    scene.step(0.01);
    // Create and enable come from setActive() itself, ahead of the step. Inside the step root
    // updates before the child starts, so the child's start comes right before its own first
    // update.
    EXPECT_EQ(calls, (std::vector<std::string>{"child.create", "child.enable", "root.update", "child.start",
                                               "child.update"}));
    calls.clear();

    root->setActive(false);  // children stop being live too
    EXPECT_EQ(calls, (std::vector<std::string>{"root.disable", "child.disable"}));
    calls.clear();
    scene.step(0.01);
    EXPECT_TRUE(calls.empty());

    root->setActive(true);  // created once only; start is not repeated
    scene.step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"root.enable", "child.enable", "root.update", "child.update"}));
}

TEST_F(SceneFixture, DisabledBehaviourIsCreatedButNotRun) {
    Node* n = make("n");
    n->get<Probe>()->setEnabled(false);
    // A behaviour that is switched off still gets its create; enable, start and update wait for
    // setEnabled(true).
    scene.awaken(n);
    scene.step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"n.create"}));
    calls.clear();
    n->get<Probe>()->setEnabled(true);
    scene.step(0.01);
    n->get<Probe>()->setEnabled(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"n.enable", "n.start", "n.update", "n.disable"}));
}

TEST_F(SceneFixture, DelayedActionsRunOnceAndDieWithTheirNode) {
    Node* a = make("a");
    Node* b = make("b");
    scene.awaken(a);
    scene.awaken(b);
    int ranA = 0, ranB = 0;
    a->get<Probe>()->delay(0.05, [&] { ++ranA; });
    b->get<Probe>()->delay(0.05, [&] { ++ranB; });
    // 0.03 s is short of the 0.05 s due time, so b still has its action pending when it is
    // deactivated.
    scene.step(0.03);
    b->setActive(false);  // b's action is cancelled, not postponed
    b->setActive(true);
    // Ten more steps reach 0.33 s, far past both due times, so a surviving or repeating action
    // would show in the counters.
    for (int i = 0; i < 10; ++i) scene.step(0.03);
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 0);
    EXPECT_EQ(scene.pendingDelays(), 0u);
}

TEST_F(SceneFixture, DelayedActionsRunInDueOrderAndInvokeByName) {
    Node* a = make("a");
    scene.awaken(a);
    std::vector<int> order;
    auto* p = a->get<Probe>();
    // Queued latest first, so the result can only be 1, 2, 3 if due time decides and not the order
    // of the calls.
    p->delay(0.2, [&] { order.push_back(2); });
    p->delay(0.1, [&] { order.push_back(1); });
    p->registerMethod("Later", [&] { order.push_back(3); });
    EXPECT_TRUE(p->invoke("Later", 0.3));
    EXPECT_FALSE(p->invoke("Missing", 0.1));
    for (int i = 0; i < 40; ++i) scene.step(0.01);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SceneFixture, TransformsComposeThroughParents) {
    Node* parent = make("p", nullptr, false);
    Node* child = make("c", parent, false);
    parent->setLocalPosition({1, 2, 0});
    parent->setLocalRotation(90);
    parent->setLocalScale({2, 2, 1});
    child->setLocalPosition({1, 0, 0});
    // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
    // 2) and moves by (1, 2) to (1, 4).
    Vec3 w = child->position();
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    // The setter inverts that chain: (5, 2) less (1, 2) is (4, 0), turned back (0, -4), halved (0,
    // -2) as the local position.
    child->setPosition({5, 2, 3});
    Vec3 back = child->position();
    EXPECT_NEAR(back.x, 5, 1e-5);
    EXPECT_NEAR(back.y, 2, 1e-5);
    EXPECT_NEAR(back.z, 3, 1e-5);
    EXPECT_NEAR(child->rotation(), 90, 1e-5);

    child->transformChanged = false;
    child->setLocalScale({1, 1, 1});
    EXPECT_TRUE(child->transformChanged);
}

TEST_F(SceneFixture, FindIsDepthFirstIncludingInactive) {
    Node* root = make("root", nullptr, false);
    Node* a = make("a", root, false);
    // This x lies deeper but comes first in depth-first order; a level-by-level search would
    // return the one directly under root.
    Node* deep = make("x", a, false);
    make("x", root, false);
    a->setActiveQuiet(false);
    EXPECT_EQ(root->find("x"), deep);
    EXPECT_EQ(root->find("root"), root);
    EXPECT_EQ(root->find("X"), nullptr);
}

TEST_F(SceneFixture, TweensMoveCompleteLoopAndKill) {
    Node* n = make("n", nullptr, false);
    bool done = false;
    uint64_t id = scene.tweens.start(n, TweenKind::MoveWorld, {2, 0, 0}, 0.5f);
    scene.tweens.onComplete(id, [&] { done = true; });
    // 25 steps are 0.25 s, half of the tween, so x must lie strictly between the two ends.
    for (int i = 0; i < 25; ++i) scene.step(0.01);
    EXPECT_GT(n->position().x, 0);
    EXPECT_LT(n->position().x, 2);
    EXPECT_FALSE(done);
    for (int i = 0; i < 30; ++i) scene.step(0.01);
    EXPECT_FLOAT_EQ(n->position().x, 2);
    EXPECT_TRUE(done);

    // Endless yoyo until killed; kill does not complete.
    bool yoyoDone = false;
    uint64_t y = scene.tweens.start(n, TweenKind::RotateLocal, {90, 0, 0}, 0.1f);
    scene.tweens.setLoops(y, -1, true);
    scene.tweens.onComplete(y, [&] { yoyoDone = true; });
    // One second is ten legs of 0.1 s, so a tween with a single run would be gone by now.
    for (int i = 0; i < 100; ++i) scene.step(0.01);
    EXPECT_TRUE(scene.tweens.isTweening(n));
    // Returns the number killed: the finished move no longer counts.
    EXPECT_EQ(scene.tweens.killAll(n), 1);
    scene.step(0.01);
    EXPECT_FALSE(yoyoDone);
}
