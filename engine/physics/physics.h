#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"

class b2World;
class b2Body;
class b2Fixture;

namespace eng {

class Scene;

// A 2D collision shape on a node; sizes are world units before the node's scale.
class Collider : public Component {
public:
    ENG_TYPE_NAME(Collider)
    enum class Shape { Box, Circle, Polygon };
    Shape shape = Shape::Box;
    Vec2 size{1, 1};     // box
    float radius = 0.5f; // circle
    std::vector<Vec2> points;  // polygon, counter-clockwise, at most 8
    Vec2 offset;
    bool isTrigger = false;
    ~Collider() override;
    void onAttach() override;
    void setEnabled(bool on) override { enabled_ = on; }
    Bounds worldBounds() const;
    bool containsPoint(Vec2 world) const;
    void reflect(FieldVisitor& v) override { v.field("isTrigger", isTrigger); }

private:
    friend class Physics;
    b2Body* body_ = nullptr;
    b2Fixture* fixture_ = nullptr;
    Vec3 builtScale_{0, 0, 0};
    float builtRotation_ = 0;
};

class Rigidbody : public Component {
public:
    ENG_TYPE_NAME(Rigidbody)
    enum class Type { Static, Kinematic, Dynamic };
    Type type = Type::Dynamic;
    Vec2 velocity;           // world units per second; read back after every step
    float gravityScale = 1;
    bool fixedRotation = true;
    float angularVelocity = 0;  // degrees per second
    void reflect(FieldVisitor& v) override { v.field("gravityScale", gravityScale); }
};

// Box2D underneath. Colliders follow their nodes (a node moved by code is teleported);
// dynamic bodies write their motion back to the nodes after each step.
class Physics {
public:
    explicit Physics(Scene& scene);
    ~Physics();

    struct RayHit {
        Collider* collider;
        Node* node;
        Vec2 point;
        float distance;  // 0 when the ray starts inside the collider
    };
    // Every live collider the ray touches, nearest first.
    std::vector<RayHit> rayCastAll(Vec2 origin, Vec2 direction, float length);
    std::vector<Collider*> overlapPoint(Vec2 world);
    void step(float dt);
    void setGravity(Vec2 g);
    void add(Collider* c);
    void remove(Collider* c);
    void sync();  // bring every body up to date with its node
    // Dynamic bodies of live colliders that Box2D has not put to sleep.
    int awakeBodies() const;

private:
    void rebuild(Collider* c);
    void dispatch();
    Scene& scene_;
    std::unique_ptr<b2World> world_;
    std::vector<Collider*> colliders_;
    struct Pair { Collider* a; Collider* b; bool operator==(const Pair&) const = default; };
    std::vector<Pair> triggerPairs_;   // overlapping trigger pairs from the last step
    std::vector<Pair> collisionBegins_;
    class Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace eng
