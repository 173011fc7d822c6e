/*
 * Owns the nodes and drives their lifecycle frame by frame. One flat list holds the nodes, while
 * the child and root lists are bare pointers into it, so reparenting moves no ownership. Changes
 * of activity, parent or enabled flag meet in syncRunning, which pairs onEnable with onDisable. A
 * step sets the clock first, then runs input, UI, physics, behaviours, pointer, delays, tweens,
 * animations and audio in that order. Separately, look condenses what is drawn into a stamp that
 * tells a still frame from a changed one.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/anim.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"

namespace eng {

Scene::Scene() : physics_(std::make_unique<Physics>(*this)) {}

Scene::~Scene() {
    // Colliders unregister from physics as their nodes go.
    delays_.clear();
    nodes_.clear();
    physics_.reset();
    // Comes after the nodes are gone, so component destructors still find the static slots filled.
    resetStatics();
}

// Runs no lifecycle calls: a new subtree stays asleep until awaken or a change of activity reaches
// it.
Node* Scene::createNode(const std::string& name, Node* parent) {
    nodes_.push_back(std::make_unique<Node>(name, this));
    Node* n = nodes_.back().get();
    n->parent_ = parent;
    if (parent) parent->children_.push_back(n);
    else roots_.push_back(n);
    return n;
}

void Scene::reparent(Node* node, Node* parent) {
    auto& from = node->parent_ ? node->parent_->children_ : roots_;
    // Erased before it is appended, so moving a node to the parent it already has makes it the
    // last sibling.
    std::erase(from, node);
    node->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(node);
}

Node* Scene::find(const std::string& name) const {
    for (Node* r : roots_)
        if (Node* n = r->find(name)) return n;
    return nullptr;
}

static void collect(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (Node* c : n->children()) collect(c, out);
}

// Switches off the top nodes of the batch created from index `first` on. If node 10 is new and
// node 11 is its child, parkNodesFrom(10) clears only node 10's flag; node 11 keeps its own, which
// counts again once node 10 is activated.
void Scene::parkNodesFrom(size_t first) {
    for (size_t i = first; i < nodes_.size(); ++i) {
        Node* n = nodes_[i].get();
        bool topOfBatch = true;
        for (size_t j = first; j < nodes_.size(); ++j)
            if (nodes_[j].get() == n->parent()) { topOfBatch = false; break; }
        if (topOfBatch) n->setActiveQuiet(false);
    }
}

void Scene::awaken(Node* root) {
    // New nodes are active without any change having been reported, so the change is announced
    // here.
    if (root->activeInHierarchy()) liveChanged(root, true);
}

void Scene::liveChanged(Node* node, bool live) {
    std::vector<Node*> sub;
    // The subtree is listed before any callback runs, since callbacks may reparent nodes.
    collect(node, sub);
    for (Node* n : sub) {
        if (live && !n->activeInHierarchy()) continue;
        // Callbacks may add components or toggle nodes: iterate over a snapshot.
        std::vector<Component*> comps;
        for (auto& c : n->components()) comps.push_back(c.get());
        for (Component* c : comps) {
            if (auto* anim = dynamic_cast<Animation*>(c); anim && live) {
                // The default state plays only the first time the node is live; later activations
                // do not restart it.
                if (!anim->defaultState.empty() && !anim->defaultDone_) {
                    anim->defaultDone_ = true;
                    anim->play(anim->defaultState);
                }
            }
            if (auto* pe = dynamic_cast<ParticleEmitter*>(c); pe && live) {
                // Unlike the default animation, an emitter starts over at each activation.
                pe->burstDone_ = false;
                pe->particles.clear();
            }
            auto* b = dynamic_cast<Behaviour*>(c);
            if (!b) continue;
            if (live) {
                // An earlier callback may have switched this node off, in which case its remaining
                // components are left alone.
                if (!n->activeInHierarchy()) break;
                if (!b->created_) {
                    b->created_ = true;
                    b->onCreate();
                }
                syncRunning(b);
            } else {
                syncRunning(b);
                // Needed besides syncRunning, which returns early for a behaviour that was already
                // disabled but may still own delays.
                cancelDelays(b);
                tweens.killOwnedBy(b);
            }
        }
    }
}

void Scene::behaviourEnabledChanged(Behaviour* b) {
    // Reached when a behaviour was added to a node that was already live. It is created even if
    // the change turned it off.
    if (!b->created_ && b->node()->activeInHierarchy()) {
        b->created_ = true;
        b->onCreate();
    }
    syncRunning(b);
}

void Scene::syncRunning(Behaviour* b) {
    bool want = b->created_ && b->enabled() && b->node()->activeInHierarchy();
    if (want == b->running_) return;
    // Set before the callbacks, so a nested change sees the true state: setEnabled(false) inside
    // onEnable runs onDisable at once.
    b->running_ = want;
    if (want) {
        b->onEnable();
        return;
    }
    b->onDisable();
    // What the behaviour left running dies with it, whatever its own disable step did.
    cancelDelays(b);
    tweens.killOwnedBy(b);
}

// Depth first, parents before children, which is also the update order. An inactive node cuts off
// its whole branch.
std::vector<Behaviour*> Scene::runningBehaviours() const {
    std::vector<Behaviour*> out;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (!n->activeSelf()) return;
        for (auto& c : n->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->running_) out.push_back(b);
        for (Node* ch : n->children()) walk(ch);
    };
    for (Node* r : roots_) walk(r);
    return out;
}

SceneLook Scene::look() const {
    LookHash h;
    h.add(camera.position);
    h.add(camera.orthographicSize);
    h.add(camera.screenSize);
    std::function<void(const Node*)> walk = [&](const Node* n) {
        // Addresses go into the stamp, so stamps can be compared only within one run of the
        // program.
        h.add(static_cast<const void*>(n));
        // Added before the early return, so hiding or showing a node changes the stamp.
        h.add(n->activeSelf_);
        if (!n->activeSelf_) return;  // nothing under it is drawn
        h.add(n->localPos_);
        h.add(n->localRot_);
        h.add(n->localScale_);
        for (auto& c : n->components_) {
            h.add(static_cast<const void*>(c.get()));
            h.add(c->enabled());
            if (c->enabled()) c->hashLook(h);
        }
        for (const Node* ch : n->children_) walk(ch);
        // Closes the child list, so a node moved from child to sibling changes the stamp.
        h.add(uint64_t(n->children_.size()));
    };
    for (const Node* r : roots_) walk(r);
    h.add(uint64_t(roots_.size()));
    return {h.value(), h.moving || tweens.movesLiveNode() || physics_->awakeBodies() > 0};
}

void Scene::step(double dt) {
    time.deltaTime = static_cast<float>(dt);
    // Advanced before anything runs, so delays started in this frame count from its new time.
    time.now += dt;
    ++time.frameCount;
    input.beginFrame();
    ui.update(*this);
    physics_->step(static_cast<float>(dt));

    // A snapshot: behaviours that begin running during the loop get their first update in the next
    // frame, and those stopped meanwhile are skipped by the check below.
    std::vector<Behaviour*> list = runningBehaviours();
    for (Behaviour* b : list) {
        if (!b->running_) continue;
        if (!b->started_) {
            b->started_ = true;
            b->onStart();
            // onStart may have switched the behaviour off.
            if (!b->running_) continue;
        }
        b->onUpdate();
    }
    // Taken after the updates, so a camera moved in this frame is accounted for.
    Vec3 pointerWorld = camera.screenToWorld(input.pointerPosition(), 10);
    for (Collider* c : physics_->overlapPoint(pointerWorld.xy()))
        for (auto* b : c->node()->getAll<Behaviour>())
            if (b->running_) b->onPointerOver();

    // After the updates, so a zero-second delay started in onUpdate still runs in this frame.
    runDelays();
    tweens.advance(static_cast<float>(dt));
    advanceAnimations(static_cast<float>(dt));
    if (audio) audio->update(dt);
}

void Scene::quit() {
    // Goes through all nodes, not just live ones: a created behaviour is told even if it is now
    // inactive.
    for (auto& n : nodes_)
        for (auto* b : n->getAll<Behaviour>())
            if (b->created_) b->onApplicationQuit();
}

uint64_t Scene::addDelay(Behaviour* owner, double seconds, std::function<void()> action) {
    uint64_t id = nextDelayId_++;
    // Negative times count as 0, so the action is due at once.
    delays_.push_back({id, owner, time.now + std::max(seconds, 0.0), std::move(action)});
    return id;
}

void Scene::cancelDelays(Behaviour* owner) {
    std::erase_if(delays_, [owner](const Delayed& d) { return d.owner == owner; });
}

void Scene::runDelays() {
    // Actions started while running wait at least until the next frame.
    const uint64_t limit = nextDelayId_;
    // Summed steps can fall a hair short: a 0.1 second delay at 1/90 per frame should fire after 9
    // frames, not 10.
    const double eps = 1e-9;
    // Searches afresh for each action, because an action may add or cancel entries. The earliest
    // due goes first, and equal times run in the order they were added.
    for (;;) {
        auto best = delays_.end();
        for (auto it = delays_.begin(); it != delays_.end(); ++it) {
            if (it->id >= limit || it->due > time.now + eps) continue;
            if (best == delays_.end() || it->due < best->due || (it->due == best->due && it->id < best->id))
                best = it;
        }
        if (best == delays_.end()) return;
        // Taken out and erased before the call, since the action may change delays_ and invalidate
        // the iterator.
        auto action = std::move(best->action);
        const Behaviour* owner = best->owner;
        delays_.erase(best);
        // An owner that is no longer live has no business acting.
        if (owner && !owner->node()->activeInHierarchy()) continue;
        if (action) action();
    }
}

void Scene::advanceAnimations(float dt) {
    std::function<void(Node*)> walk = [&](Node* n) {
        if (!n->activeSelf()) return;
        for (auto& c : n->components()) {
            // A disabled animation or emitter is paused where it is, not reset.
            if (!c->enabled()) continue;
            if (auto* a = dynamic_cast<Animation*>(c.get())) a->advance(dt);
            else if (auto* p = dynamic_cast<ParticleEmitter*>(c.get())) p->advance(dt, random);
        }
        for (Node* ch : n->children()) walk(ch);
    };
    for (Node* r : roots_) walk(r);
}

}  // namespace eng
