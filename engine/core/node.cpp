/*
 * Implements the scene tree and its transforms, with the hashing, delay and reset helpers around
 * it. A node stores only local values; world ones are worked out through the parents at each call,
 * so moving a parent needs no update of its children. Changes of activity or parent compare
 * liveness before and after, and tell the scene only when it differs; the scene then runs the
 * lifecycle calls. Behaviours hand their delayed actions to the scene, which keeps the queue.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/draw/image.h"
#include "engine/core/scene.h"

namespace eng {

void LookHash::add(const std::string& s) {
    // The length goes in first, because the zero padding of the tail would make "ab" and "ab" plus
    // a zero byte look the same.
    add(uint64_t(s.size()));
    // Eight bytes at a time: labels and countdown texts are short, but a help page is not.
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        add(w);
    }
    // The last 0 to 7 bytes, padded with zeros: 11 characters make one full word and a tail of 3.
    uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    add(tail);
}

void LookHash::add(const Color& c) { add(c.r); add(c.g); add(c.b); add(c.a); }

Scene& Component::scene() const { return node_->scene(); }

int Node::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Node::setParent(Node* parent) {
    // Has to be read before the move, while the old ancestors still decide it.
    bool wasLive = activeInHierarchy();
    scene_->reparent(this, parent);
    bool live = activeInHierarchy();
    if (wasLive != live) scene_->liveChanged(this, live);
    transformChanged = true;
}

std::string Node::path() const {
    return parent_ ? parent_->path() + "/" + name : name;
}

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::ensureBuilt() {
    if (!builder_) return;
    // Cleared first: the build may activate nodes, this one among them.
    auto build = std::move(builder_);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    builder_ = nullptr;
    build(*this);
}

void Node::setActive(bool active) {
    // Content is built while the node is still off, so the liveChanged call below wakes it
    // together with the node.
    if (active) ensureBuilt();
    if (activeSelf_ == active) return;
    bool wasLive = activeInHierarchy();
    activeSelf_ = active;
    bool live = activeInHierarchy();
    // Under an inactive ancestor only the flag changes; the lifecycle calls wait until that
    // ancestor is activated.
    if (wasLive != live) scene_->liveChanged(this, live);
}

static Vec3 rotateZ(Vec3 p, float degrees) {
    float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
    return {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
}

Vec3 Node::transformPoint(Vec3 p) const {
    // Scale, then rotate, then translate; inverseTransformPoint undoes these in reverse order,
    // starting from the topmost parent.
    Vec3 q{p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
    q = rotateZ(q, localRot_) + localPos_;
    return parent_ ? parent_->transformPoint(q) : q;
}

Vec3 Node::inverseTransformPoint(Vec3 w) const {
    Vec3 q = parent_ ? parent_->inverseTransformPoint(w) : w;
    q = rotateZ(q - localPos_, -localRot_);
    // An axis scaled to zero has no inverse, so it maps to 0 instead of infinity or NaN.
    auto div = [](float a, float b) { return b == 0 ? 0 : a / b; };
    return {div(q.x, localScale_.x), div(q.y, localScale_.y), div(q.z, localScale_.z)};
}

Vec3 Node::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

void Node::setPosition(Vec3 world) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

float Node::rotation() const { return parent_ ? parent_->rotation() + localRot_ : localRot_; }

void Node::setRotation(float degrees) {
    setLocalRotation(parent_ ? degrees - parent_->rotation() : degrees);
}

Vec3 Node::lossyScale() const {
    Vec3 s = localScale_;
    for (const Node* n = parent_; n; n = n->parent_) {
        s.x *= n->localScale_.x; s.y *= n->localScale_.y; s.z *= n->localScale_.z;
    }
    return s;
}

Component* Node::addComponent(std::unique_ptr<Component> c) {
    // Set before onAttach, which may call node() or scene().
    c->node_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    raw->onAttach();
    return raw;
}

void Node::visit(const std::function<void(const Node&)>& fn) const {
    fn(*this);
    for (Node* c : children_) c->visit(fn);
}

// fn may add children to the node it is given, and they are visited too; changing the child list
// of an ancestor would break the loop running over it.
void Node::visitMutable(const std::function<void(Node&)>& fn) {
    fn(*this);
    for (Node* c : children_) c->visitMutable(fn);
}

bool Node::visitUntil(const std::function<bool(const Node&)>& fn) const {
    if (fn(*this)) return true;
    for (Node* c : children_)
        if (c->visitUntil(fn)) return true;
    return false;
}

Node* Node::find(const std::string& n) const {
    const Node* found = nullptr;
    visitUntil([&](const Node& x) { if (x.name == n) { found = &x; return true; } return false; });
    return const_cast<Node*>(found);
}

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before it is attached there is no scene to tell, so only the flag is kept.
    if (node()) scene().behaviourEnabledChanged(this);
}

uint64_t Behaviour::delay(double seconds, std::function<void()> action) {
    return scene().addDelay(this, seconds, std::move(action));
}

void Behaviour::cancelDelays() { scene().cancelDelays(this); }

void Behaviour::registerMethod(const std::string& name, std::function<void()> fn) {
    methods_.emplace_back(name, std::move(fn));
}

bool Behaviour::invoke(const std::string& method, double seconds) {
    // If a name was registered twice, the first one wins. The delay gets its own copy of the
    // function.
    for (auto& [n, fn] : methods_)
        if (n == method) { delay(seconds, fn); return true; }
    scene().log.error("invoke: " + typeName() + " has no method " + method);
    return false;
}

// A local static is built on first use, so global StaticRef objects can register whatever order
// the source files are initialised in.
static std::vector<std::function<void()>>& staticResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
void registerStaticReset(std::function<void()> reset) { staticResets().push_back(std::move(reset)); }
void resetStatics() {
    for (auto& r : staticResets()) r();
}

}  // namespace eng
