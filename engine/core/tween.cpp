/*
 * Runs timed changes of node transforms from one list that advance walks on each call. start only
 * queues a tween; its first advance reads the node's value at that moment as the starting point,
 * and each step blends from there and writes the node. Callers hold ids, not pointers, so a late
 * setter or kill for a finished tween does nothing.
 */
#include "engine/core/tween.h"

#include <algorithm>

#include "engine/core/node.h"

namespace eng {

static Vec3 readValue(const Node& n, TweenKind k) {
    switch (k) {
        case TweenKind::MoveWorld: return n.position();
        case TweenKind::MoveLocal: return n.localPosition();
        // One axis or an angle travels in x alone; apply reads it back from x, for the Y kinds
        // too.
        case TweenKind::MoveWorldX: return {n.position().x, 0, 0};
        case TweenKind::MoveWorldY: return {n.position().y, 0, 0};
        case TweenKind::MoveLocalX: return {n.localPosition().x, 0, 0};
        case TweenKind::MoveLocalY: return {n.localPosition().y, 0, 0};
        case TweenKind::RotateLocal: return {n.localRotation(), 0, 0};
        case TweenKind::RotateWorld: return {n.rotation(), 0, 0};
        case TweenKind::ScaleLocal: return n.localScale();
    }
    return {};
}

uint64_t Tweens::start(Node* node, TweenKind kind, Vec3 to, float seconds, const Behaviour* owner) {
    Tween t;
    t.owner = owner;
    t.id = nextId_++;
    t.node = node;
    t.kind = kind;
    t.to = to;
    // Negative times become 0, and a tween of 0 seconds reaches its target on its first advance.
    t.duration = std::max(seconds, 0.0f);
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

// The pointer leads into the vector, so it must not be kept across a start or a kill.
Tweens::Tween* Tweens::find(uint64_t id) {
    for (auto& t : tweens_)
        if (t.id == id) return &t;
    return nullptr;
}

void Tweens::onComplete(uint64_t id, std::function<void()> fn) {
    if (auto* t = find(id)) t->onComplete = std::move(fn);
}

void Tweens::setLoops(uint64_t id, int loops, bool yoyo) {
    if (auto* t = find(id)) { t->loops = loops; t->yoyo = yoyo; }
}

void Tweens::kill(uint64_t id) {
    std::erase_if(tweens_, [id](const Tween& t) { return t.id == id; });
}

int Tweens::killAll(Node* node) {
    return static_cast<int>(std::erase_if(tweens_, [node](const Tween& t) { return t.node == node; }));
}

int Tweens::killOwnedBy(const Behaviour* owner) {
    // Tweens without an owner store null, so a null here would otherwise kill all of them.
    if (!owner) return 0;
    return static_cast<int>(std::erase_if(tweens_, [owner](const Tween& t) { return t.owner == owner; }));
}

bool Tweens::isTweening(const Node* node) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [node](const Tween& t) { return t.node == node; });
}

bool Tweens::movesLiveNode() const {
    return std::any_of(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.node->activeInHierarchy(); });
}

void Tweens::apply(Tween& t, float k) {
    Vec3 v = lerp(t.from, t.to, k);
    Node& n = *t.node;
    switch (t.kind) {
        case TweenKind::MoveWorld: n.setPosition(v); break;
        case TweenKind::MoveLocal: n.setLocalPosition(v); break;
        // The other coordinates are read from the node now, so an X and a Y tween can share a
        // node.
        case TweenKind::MoveWorldX: { Vec3 p = n.position(); p.x = v.x; n.setPosition(p); break; }
        case TweenKind::MoveWorldY: { Vec3 p = n.position(); p.y = v.x; n.setPosition(p); break; }
        case TweenKind::MoveLocalX: { Vec3 p = n.localPosition(); p.x = v.x; n.setLocalPosition(p); break; }
        case TweenKind::MoveLocalY: { Vec3 p = n.localPosition(); p.y = v.x; n.setLocalPosition(p); break; }
        case TweenKind::RotateLocal: n.setLocalRotation(v.x); break;
        case TweenKind::RotateWorld: n.setRotation(v.x); break;
        case TweenKind::ScaleLocal: n.setLocalScale(v); break;
    }
}

void Tweens::advance(float dt) {
    // Completion actions may start or kill tweens: work on ids, not iterators.
    std::vector<uint64_t> ids;
    for (auto& t : tweens_) ids.push_back(t.id);
    for (uint64_t id : ids) {
        Tween* t = find(id);
        if (!t) continue;
        if (!t->started) {
            t->from = readValue(*t->node, t->kind);
            t->started = true;
        }
        t->elapsed += dt;
        float k = t->duration > 0 ? std::min(t->elapsed / t->duration, 1.0f) : 1.0f;
        // Halfway in time, k = 0.5 gives 1 - 0.25 = 0.75 of the way.
        float eased = 1 - (1 - k) * (1 - k);
        apply(*t, eased);
        if (k < 1) continue;
        if (t->loops < 0 || t->loops > 1) {
            // A count of 3 drops to 2, then 1, and the third pass completes; negative counts stay
            // untouched and repeat.
            if (t->loops > 1) --t->loops;
            t->elapsed = 0;
            if (t->yoyo) std::swap(t->from, t->to);
            else apply(*t, 0);
            continue;
        }
        // Moved out first because kill destroys the tween; the action then runs with its id
        // already gone and may change the list freely.
        auto done = std::move(t->onComplete);
        kill(id);
        if (done) done();
    }
}

}  // namespace eng
