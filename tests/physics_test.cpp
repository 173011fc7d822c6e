// Ray casts, overlaps and contact callbacks on Box2D.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

using namespace eng;

namespace {

// Keeps contacts in the order they arrive, one string each, such as "enter:mover", so a test can
// compare the whole history at once. A missing, repeated or misordered callback makes that
// comparison fail.
struct ContactLog : Behaviour {
    ENG_TYPE_NAME(ContactLog)
    std::vector<std::string> seen;
    void onTriggerEnter(Node* o) override { seen.push_back("enter:" + o->name); }
    void onTriggerExit(Node* o) override { seen.push_back("exit:" + o->name); }
    void onCollisionEnter(Node* o) override { seen.push_back("hit:" + o->name); }
};

// Awakening is left to the caller, who may first change the trigger flag, the position or the body
// type.
Node* box(Scene& s, const char* name, Vec3 pos, Vec2 size) {
    Node* n = s.createNode(name);
    n->setLocalPosition(pos);
    auto* c = n->add<Collider>();
    c->size = size;
    return n;
}

}  // namespace

TEST(Physics, RayStartingInsideHitsAtZeroAndHitsAreOrdered) {
    Scene s;
    Node* inside = box(s, "inside", {0, 0, 0}, {1, 1});
    Node* above = box(s, "above", {0, 0.13f, 0}, {1, 0.1f});
    box(s, "far", {0, 3, 0}, {1, 1});
    // The ray covers y from 0 to 0.1. The second box has its lower edge at 0.13 - 0.05 = 0.08, so
    // it is hit there, while the far box starts at 2.5.
    auto hits = s.physics().rayCastAll({0, 0}, {0, 1}, 0.1f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].node, inside);
    EXPECT_FLOAT_EQ(hits[0].distance, 0);
    EXPECT_EQ(hits[1].node, above);
    EXPECT_NEAR(hits[1].distance, 0.08f, 1e-3);
}

TEST(Physics, RayFollowsMovedScaledAndInactiveNodes) {
    Scene s;
    Node* n = box(s, "n", {0, 0, 0}, {0.2f, 0.2f});
    EXPECT_TRUE(s.physics().rayCastAll({5, 0}, {0, 1}, 0.1f).empty());
    // No step runs between these changes and the casts, so each query has to see the node's
    // current state.
    n->setPosition({5, 0, 0});
    EXPECT_EQ(s.physics().rayCastAll({5, 0}, {0, 1}, 0.1f).size(), 1u);
    n->setLocalScale({20, 20, 1});  // now 4 units wide
    // Centred on x = 5, the scaled box reaches from 3 to 7. Without the scale it would end at 5.1
    // and the ray would miss.
    EXPECT_EQ(s.physics().rayCastAll({6.5f, 0}, {0, 1}, 0.1f).size(), 1u);
    n->setActive(false);
    EXPECT_TRUE(s.physics().rayCastAll({5, 0}, {0, 1}, 0.1f).empty());
    n->setActive(true);
    n->get<Collider>()->setEnabled(false);
    EXPECT_TRUE(s.physics().rayCastAll({5, 0}, {0, 1}, 0.1f).empty());
}

TEST(Physics, CircleAndPolygonShapesAndPointOverlap) {
    Scene s;
    Node* c = s.createNode("c");
    auto* circle = c->add<Collider>();
    circle->shape = Collider::Shape::Circle;
    circle->radius = 1;
    Node* p = s.createNode("p");
    p->setLocalPosition({5, 0, 0});
    auto* poly = p->add<Collider>();
    poly->shape = Collider::Shape::Polygon;
    poly->points = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(s.physics().overlapPoint({0.9f, 0}).size(), 1u);
    // Inside the circle's bounding square, but about 1.13 from its centre.
    EXPECT_TRUE(s.physics().overlapPoint({0.8f, 0.8f}).empty());
    EXPECT_EQ(s.physics().overlapPoint({5.2f, 0.2f}).size(), 1u);
    // Relative to the node this is (0.8, 0.8), beyond the slanted edge x + y = 1 though still
    // within the triangle's bounding box.
    EXPECT_TRUE(s.physics().overlapPoint({5.8f, 0.8f}).empty());
}

TEST(Physics, TriggersAndCollisionsReachBehaviours) {
    Scene s;
    Node* zone = box(s, "zone", {0, 0, 0}, {1, 1});
    zone->get<Collider>()->isTrigger = true;
    Node* mover = box(s, "mover", {3, 0, 0}, {0.5f, 0.5f});
    mover->add<Rigidbody>()->type = Rigidbody::Type::Kinematic;
    auto* log = zone->add<ContactLog>();
    s.awaken(zone);
    s.awaken(mover);
    s.step(1.0 / 90);
    // The mover starts at x = 2.75 and the zone ends at 0.5, so the first step has nothing to
    // report.
    EXPECT_TRUE(log->seen.empty());
    mover->setPosition({0.2f, 0, 0});
    // The overlap has to exist during a step to be noticed. Without this one the mover would be
    // back at 3 with no enter and no exit.
    s.step(1.0 / 90);
    mover->setPosition({3, 0, 0});
    s.step(1.0 / 90);
    EXPECT_EQ(log->seen, (std::vector<std::string>{"enter:mover", "exit:mover"}));

    // A falling dynamic body lands on a floor.
    Node* floor = box(s, "floor", {10, -1, 0}, {4, 0.5f});
    Node* ball = box(s, "ball", {10, 1, 0}, {0.5f, 0.5f});
    ball->add<Rigidbody>();
    auto* hit = floor->add<ContactLog>();
    s.awaken(floor);
    s.awaken(ball);
    for (int i = 0; i < 120; ++i) s.step(1.0 / 90);
    EXPECT_LT(ball->position().y, 1);
    EXPECT_GT(ball->position().y, -1);
    // One entry is expected however many steps the contact lasts.
    EXPECT_EQ(hit->seen, (std::vector<std::string>{"hit:ball"}));
}

// A body walked by code (each frame a teleport) off the edge of its floor falls, even after
// it has gone to sleep resting there; the same steps give the same place on every run.
TEST(Physics, ABodyMovedByCodeWakesAndTheSameStepsGiveTheSamePlace) {
    // Each run builds its own scene, so nothing carries over and two runs can be compared exactly.
    auto run = [](bool walk) {
        Scene s;
        box(s, "floor", {0, -1, 0}, {2, 0.5f});
        Node* ball = box(s, "ball", {0, 0, 0}, {0.5f, 0.5f});
        ball->add<Rigidbody>();
        s.awaken(ball);
        for (int i = 0; i < 400; ++i) s.step(1.0 / 90);
        EXPECT_EQ(s.physics().awakeBodies(), 0) << "asleep on the floor";
        const float rest = ball->position().y;
        for (int i = 0; i < 90 && walk; ++i) {
            // Only x is pushed; y is read back each time, so a fall in progress continues. The 90
            // moves add 2.7, well past the floor's edge at x = 1.
            ball->setPosition(ball->position() + Vec3{0.03f, 0, 0});
            s.step(1.0 / 90);
        }
        for (int i = 0; i < 30; ++i) s.step(1.0 / 90);
        return std::make_pair(rest, ball->position());
    };
    auto [rest, walked] = run(true);
    EXPECT_GT(walked.x, 2.5f);
    EXPECT_LT(walked.y, rest - 0.5f) << "it fell past the edge";
    auto [rest2, again] = run(true);
    EXPECT_EQ(walked.x, again.x);
    EXPECT_EQ(walked.y, again.y);
    auto [rest3, still] = run(false);
    // Without the walk, the sleeping body must not drift during the last 30 steps.
    EXPECT_FLOAT_EQ(still.y, rest3);
}
