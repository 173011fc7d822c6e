/*
 * Mirrors colliders into a Box2D world, steps it, and reports contacts and overlaps to the
 * behaviours on the nodes involved. sync() pushes node poses, scale and Rigidbody settings into
 * the bodies, and both the step and the spatial queries run it first so they see the current
 * scene. After a step, poses and velocities flow back to the nodes, and then dispatch() calls the
 * trigger and collision handlers. Bodies and fixtures are created lazily in sync() and carry the
 * Collider pointer as user data, which is how Box2D results are mapped back.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/draw/sprite.h"

namespace eng {

// A collider that was never attached to a node was never registered, so there is nothing to
// remove.
Collider::~Collider() {
    if (node()) scene().physics().remove(this);
}

void Collider::onAttach() { scene().physics().add(this); }

// Outline points in the node's local space, with the offset applied but not the node's transform.
// A circle is approximated by 16 points.
static void localShapePoints(const Collider& c, std::vector<Vec3>& out) {
    switch (c.shape) {
        case Collider::Shape::Box: {
            float hx = c.size.x / 2, hy = c.size.y / 2;
            out = {{c.offset.x - hx, c.offset.y - hy, 0}, {c.offset.x + hx, c.offset.y - hy, 0},
                   {c.offset.x + hx, c.offset.y + hy, 0}, {c.offset.x - hx, c.offset.y + hy, 0}};
            break;
        }
        case Collider::Shape::Circle: {
            for (int i = 0; i < 16; ++i) {
                // Steps of pi/8, or 22.5 degrees: i = 4 gives 90 degrees, so the four axis
                // extremes are among the points.
                float a = i * 3.14159265f / 8;
                out.push_back({c.offset.x + c.radius * std::cos(a), c.offset.y + c.radius * std::sin(a), 0});
            }
            break;
        }
        case Collider::Shape::Polygon:
            for (Vec2 p : c.points) out.push_back({p.x + c.offset.x, p.y + c.offset.y, 0});
            break;
    }
}

// Computed from the shape fields and the node's transform without Box2D, so it needs neither a
// body nor a sync.
Bounds Collider::worldBounds() const {
    Bounds b;
    std::vector<Vec3> pts;
    localShapePoints(*this, pts);
    for (Vec3 p : pts) b.encapsulate(node()->transformPoint(p));
    return b;
}

// Goes through overlapPoint, which syncs first, so a disabled or inactive collider contains no
// point.
bool Collider::containsPoint(Vec2 world) const {
    for (Collider* c : scene().physics().overlapPoint(world))
        if (c == this) return true;
    return false;
}

class Physics::Listener : public b2ContactListener {
public:
    explicit Listener(Physics& p) : physics(p) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() || b->IsSensor()) return;  // triggers are found by overlap tests
        // Box2D calls this in the middle of Step, while the world is locked against changes. The
        // pair is queued and dispatch() tells the behaviours later.
        physics.collisionBegins_.push_back({reinterpret_cast<Collider*>(a->GetUserData().pointer),
                                            reinterpret_cast<Collider*>(b->GetUserData().pointer)});
    }
    Physics& physics;
};

Physics::Physics(Scene& scene) : scene_(scene), world_(std::make_unique<b2World>(b2Vec2(0, -9.81f))) {
    listener_ = std::make_unique<Listener>(*this);
    world_->SetContactListener(listener_.get());
}

Physics::~Physics() {
    // The world frees its bodies and fixtures with itself, so the colliders must not keep pointers
    // into it.
    for (Collider* c : colliders_) { c->body_ = nullptr; c->fixture_ = nullptr; }
}

void Physics::setGravity(Vec2 g) { world_->SetGravity({g.x, g.y}); }

void Physics::add(Collider* c) { colliders_.push_back(c); }

// The pair lists hold raw pointers, so pairs naming this collider go as well; no exit is sent for
// them. Destroying the body also destroys its fixture.
void Physics::remove(Collider* c) {
    std::erase(colliders_, c);
    std::erase_if(triggerPairs_, [c](const Pair& p) { return p.a == c || p.b == c; });
    std::erase_if(collisionBegins_, [c](const Pair& p) { return p.a == c || p.b == c; });
    if (c->body_ && world_) world_->DestroyBody(c->body_);
    c->body_ = nullptr;
    c->fixture_ = nullptr;
}

static b2BodyType bodyType(const Rigidbody* rb) {
    if (!rb) return b2_staticBody;
    switch (rb->type) {
        case Rigidbody::Type::Static: return b2_staticBody;
        case Rigidbody::Type::Kinematic: return b2_kinematicBody;
        case Rigidbody::Type::Dynamic: return b2_dynamicBody;
    }
    return b2_staticBody;
}

// Makes the body if there is none and replaces its fixture. An existing body is kept, so its pose
// and velocity survive a change of scale.
void Physics::rebuild(Collider* c) {
    Node* n = c->node();
    Vec3 s = n->lossyScale();
    if (!c->body_) {
        b2BodyDef def;
        def.type = bodyType(n->get<Rigidbody>());
        def.userData.pointer = reinterpret_cast<uintptr_t>(c);
        c->body_ = world_->CreateBody(&def);
    }
    if (c->fixture_) c->body_->DestroyFixture(c->fixture_);
    c->fixture_ = nullptr;
    // Box2D bodies have no scale, so it is baked into the shape. The floors here and below keep a
    // node scaled to zero from producing a degenerate shape.
    float sx = std::max(std::fabs(s.x), 1e-4f), sy = std::max(std::fabs(s.y), 1e-4f);
    b2FixtureDef fd;
    fd.isSensor = c->isTrigger;
    fd.density = 1;
    fd.friction = 0.3f;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    b2PolygonShape poly;
    b2CircleShape circle;
    switch (c->shape) {
        case Collider::Shape::Box:
            // SetAsBox takes half extents: a size.x of 2 at scale 1.5 gives 1.5.
            poly.SetAsBox(std::max(c->size.x * sx / 2, 0.005f), std::max(c->size.y * sy / 2, 0.005f),
                          {c->offset.x * sx, c->offset.y * sy}, 0);
            fd.shape = &poly;
            break;
        case Collider::Shape::Circle:
            circle.m_p.Set(c->offset.x * sx, c->offset.y * sy);
            // Box2D has no ellipse, so the larger axis wins: radius 0.5 at scale (2, 3) becomes
            // 1.5.
            circle.m_radius = std::max(c->radius * std::max(sx, sy), 0.005f);
            fd.shape = &circle;
            break;
        case Collider::Shape::Polygon: {
            std::vector<b2Vec2> pts;
            for (Vec2 p : c->points) pts.push_back({(p.x + c->offset.x) * sx, (p.y + c->offset.y) * sy});
            // Points past Box2D's limit are dropped. With fewer than three there is no polygon, so
            // a tiny box stands in.
            if (pts.size() > b2_maxPolygonVertices) pts.resize(b2_maxPolygonVertices);
            if (pts.size() < 3) poly.SetAsBox(0.005f, 0.005f);
            else poly.Set(pts.data(), static_cast<int>(pts.size()));
            fd.shape = &poly;
            break;
        }
    }
    // CreateFixture clones the shape, which is why poly and circle can be locals.
    c->fixture_ = c->body_->CreateFixture(&fd);
    c->builtScale_ = s;
}

// Order matters within the loop: the body must exist and be enabled before its type, pose and
// velocity are set.
void Physics::sync() {
    for (Collider* c : colliders_) {
        Node* n = c->node();
        bool live = c->enabled() && n->activeInHierarchy();
        if (!live) {
            // Disabled rather than destroyed, so the body can be switched back on without a
            // rebuild.
            if (c->body_ && c->body_->IsEnabled()) c->body_->SetEnabled(false);
            continue;
        }
        if (!c->body_ || !(n->lossyScale() == c->builtScale_)) rebuild(c);
        if (!c->body_->IsEnabled()) c->body_->SetEnabled(true);
        auto* rb = n->get<Rigidbody>();
        b2BodyType want = bodyType(rb);
        if (c->body_->GetType() != want) c->body_->SetType(want);
        bool dynamic = rb && rb->type == Rigidbody::Type::Dynamic;
        Vec3 p = n->position();
        float rot = n->rotation() * kDegToRad;
        // The simulation owns a dynamic body's pose, so the node overrides it only after a move
        // made by code. Static and kinematic bodies follow their node on each sync.
        if (!dynamic || n->transformChanged) {
            b2Vec2 cur = c->body_->GetPosition();
            if (cur.x != p.x || cur.y != p.y || c->body_->GetAngle() != rot) {
                c->body_->SetTransform({p.x, p.y}, rot);
                // A sleeping body moved off its support would hang in the air.
                if (dynamic) c->body_->SetAwake(true);
            }
            n->transformChanged = false;
        }
        if (rb) {
            // The field is the source of truth between steps: code steers a body by writing
            // rb->velocity, and step() reads the result back. A zero velocity does not wake a
            // sleeping body.
            c->body_->SetLinearVelocity({rb->velocity.x, rb->velocity.y});
            c->body_->SetGravityScale(rb->gravityScale);
            c->body_->SetFixedRotation(rb->fixedRotation);
            if (!rb->fixedRotation) c->body_->SetAngularVelocity(rb->angularVelocity * kDegToRad);
        }
    }
}

int Physics::awakeBodies() const {
    int n = 0;
    for (const Collider* c : colliders_)
        if (c->body_ && c->body_->IsEnabled() && c->body_->GetType() == b2_dynamicBody && c->body_->IsAwake()) ++n;
    return n;
}

// Begins are cleared before stepping so that dispatch() sees just this step's contacts. With dt of
// 0 or less nothing moves, but trigger overlaps are still tested and sent.
void Physics::step(float dt) {
    sync();
    collisionBegins_.clear();
    if (dt > 0) world_->Step(dt, 8, 3);
    for (Collider* c : colliders_) {
        Node* n = c->node();
        auto* rb = n->get<Rigidbody>();
        if (!rb || !c->body_ || !c->body_->IsEnabled() || rb->type == Rigidbody::Type::Static) continue;
        b2Vec2 p = c->body_->GetPosition();
        Vec3 old = n->position();
        // Physics is 2D, so the node keeps its own z.
        n->setPosition({p.x, p.y, old.z});
        if (!rb->fixedRotation) n->setRotation(c->body_->GetAngle() / kDegToRad);
        // Otherwise the next sync would take this write-back for a move made by code.
        n->transformChanged = false;
        b2Vec2 v = c->body_->GetLinearVelocity();
        rb->velocity = {v.x, v.y};
    }
    dispatch();
}

void Physics::dispatch() {
    // Triggers: overlap tests between live colliders, one of them a trigger and one with a body.
    std::vector<Collider*> live;
    for (Collider* c : colliders_)
        if (c->body_ && c->body_->IsEnabled() && c->fixture_) live.push_back(c);
    std::vector<Pair> now;
    // Each pair is visited once, in colliders_ order. Adding appends and removing keeps the order,
    // so a lasting pair has the same a and b from step to step and Pair's equality can match it.
    for (size_t i = 0; i < live.size(); ++i)
        for (size_t j = i + 1; j < live.size(); ++j) {
            Collider* a = live[i]; Collider* b = live[j];
            if (!a->isTrigger && !b->isTrigger) continue;
            if (!a->node()->get<Rigidbody>() && !b->node()->get<Rigidbody>()) continue;
            if (b2TestOverlap(a->fixture_->GetShape(), 0, b->fixture_->GetShape(), 0,
                              a->body_->GetTransform(), b->body_->GetTransform()))
                now.push_back({a, b});
        }
    auto has = [](const std::vector<Pair>& v, const Pair& p) { return std::find(v.begin(), v.end(), p) != v.end(); };
    std::vector<Pair> entered, exited;
    for (auto& p : now) if (!has(triggerPairs_, p)) entered.push_back(p);
    for (auto& p : triggerPairs_) if (!has(now, p)) exited.push_back(p);
    // State is updated and the collisions are copied out before any handler runs, so the loops
    // below do not walk member lists that a handler could change.
    triggerPairs_ = now;
    std::vector<Pair> collisions = collisionBegins_;
    collisionBegins_.clear();

    // Calls the handler on the running behaviours of self's node, passing the other node. Callers
    // use it twice so both sides hear of the event.
    auto send = [](Collider* self, Collider* other, auto call) {
        for (auto* b : self->node()->getAll<Behaviour>())
            if (b->isRunning()) call(b, other->node());
    };
    for (auto& p : entered) {
        send(p.a, p.b, [](Behaviour* b, Node* o) { b->onTriggerEnter(o); });
        send(p.b, p.a, [](Behaviour* b, Node* o) { b->onTriggerEnter(o); });
    }
    for (auto& p : exited) {
        // An overlap that ended because a node went inactive is dropped without an exit call.
        if (!p.a->node()->activeInHierarchy() || !p.b->node()->activeInHierarchy()) continue;
        send(p.a, p.b, [](Behaviour* b, Node* o) { b->onTriggerExit(o); });
        send(p.b, p.a, [](Behaviour* b, Node* o) { b->onTriggerExit(o); });
    }
    for (auto& p : collisions) {
        send(p.a, p.b, [](Behaviour* b, Node* o) { b->onCollisionEnter(o); });
        send(p.b, p.a, [](Behaviour* b, Node* o) { b->onCollisionEnter(o); });
    }
}

std::vector<Physics::RayHit> Physics::rayCastAll(Vec2 origin, Vec2 dir, float length) {
    sync();
    float dl = dir.length();
    // Normalizes the direction: (3, 4) becomes (0.6, 0.8), so length 10 ends 6 right and 8 up. A
    // zero direction falls back to straight up.
    Vec2 d = dl > 0 ? dir * (1 / dl) : Vec2{0, 1};
    b2Vec2 p1{origin.x, origin.y}, p2{origin.x + d.x * length, origin.y + d.y * length};
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override { found.push_back(f); return true; }
    } q;
    b2AABB box;
    // The margin keeps the box from being flat when the ray runs along an axis. The query yields
    // candidates by bounding box, so each one is tested exactly below.
    box.lowerBound = {std::min(p1.x, p2.x) - 1e-4f, std::min(p1.y, p2.y) - 1e-4f};
    box.upperBound = {std::max(p1.x, p2.x) + 1e-4f, std::max(p1.y, p2.y) + 1e-4f};
    world_->QueryAABB(&q, box);
    std::vector<RayHit> hits;
    for (b2Fixture* f : q.found) {
        auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer);
        if (!f->GetBody()->IsEnabled()) continue;
        // Box2D's own ray cast misses a shape the ray starts in; we report it at distance 0.
        if (f->TestPoint(p1)) { hits.push_back({c, c->node(), origin, 0}); continue; }
        b2RayCastInput in{p1, p2, 1};
        b2RayCastOutput out;
        if (f->RayCast(&out, in, 0)) {
            // The fraction is measured along p1 to p2: 0.25 of a length of 8 is distance 2.
            float dist = out.fraction * length;
            hits.push_back({c, c->node(), {origin.x + d.x * dist, origin.y + d.y * dist}, dist});
        }
    }
    // Ties (overlapping shapes the ray starts in) go to what is drawn on top.
    auto order = [](const RayHit& h) { auto* sr = h.node->get<SpriteRenderer>(); return sr ? sr->sortingOrder : 0; };
    // Nearest first, then higher sortingOrder, then lower z. A node without a SpriteRenderer
    // counts as order 0.
    std::stable_sort(hits.begin(), hits.end(), [&](const RayHit& a, const RayHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (order(a) != order(b)) return order(a) > order(b);
        return a.node->position().z < b.node->position().z;
    });
    return hits;
}

// Queries a tiny box around the point for candidates, then keeps those whose shape really contains
// it. The result is in query order, not sorted.
std::vector<Collider*> Physics::overlapPoint(Vec2 p) {
    sync();
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override { found.push_back(f); return true; }
    } q;
    b2AABB box;
    box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
    box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
    world_->QueryAABB(&q, box);
    std::vector<Collider*> out;
    for (b2Fixture* f : q.found)
        if (f->GetBody()->IsEnabled() && f->TestPoint({p.x, p.y}))
            out.push_back(reinterpret_cast<Collider*>(f->GetUserData().pointer));
    return out;
}

ENG_REGISTER(Collider);
ENG_REGISTER(Rigidbody);

}  // namespace eng
