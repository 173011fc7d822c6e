#pragma once
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Scene;
class Node;
class Behaviour;
class FieldVisitor;
struct Sprite;
struct Color;

// A running 64-bit fingerprint of what a frame would show. Two equal fingerprints mean a
// draw would give the same picture, so a still frame need not be drawn again.
class LookHash {
public:
    void add(uint64_t v) {
        // splitmix64 finaliser, so neighbouring values land far apart
        v += 0x9E3779B97F4A7C15ull;
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        h_ = (h_ ^ v ^ (v >> 31)) * 0x100000001B3ull;
    }
    void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
    void add(bool v) { add(uint64_t(v ? 1 : 2)); }
    // The builtin, not std::bit_cast: the web build's libc++ 13 lacks it.
    void add(float v) { add(uint64_t(__builtin_bit_cast(uint32_t, v))); }
    void add(Vec2 v) { add(v.x); add(v.y); }
    void add(Vec3 v) { add(v.x); add(v.y); add(v.z); }
    void add(const void* p) { add(reinterpret_cast<uint64_t>(p)); }
    void add(const std::string& s);
    void add(const Color& c);
    void add(const Sprite* s);  // the rectangle and the texture's pixels revision
    uint64_t value() const { return h_; }
    // Set by a component that changes by itself every frame (a playing animation, live particles).
    bool moving = false;

private:
    uint64_t h_ = 0xCBF29CE484222325ull;
};

// Anything attached to a node. Components are owned by their node and live as long as it.
class Component {
public:
    virtual ~Component() = default;
    Node* node() const { return node_; }
    Scene& scene() const;
    bool enabled() const { return enabled_; }
    virtual void setEnabled(bool on) { enabled_ = on; }
    // Name used in scene files and dumps ("SpriteRenderer", "Level1", ...).
    virtual std::string typeName() const = 0;
    // Scene values: the loader and the dump walk these.
    virtual void reflect(FieldVisitor&) {}
    // Called once right after the component is attached to a node.
    virtual void onAttach() {}
    // Feeds every value of this component that drawing reads (the scene adds node, transform
    // and enabled flag). A value the renderer starts to read must be added here, or a frame
    // that changed is taken for a still one and not drawn.
    virtual void hashLook(LookHash&) const {}

protected:
    bool enabled_ = true;

private:
    friend class Node;
    Node* node_ = nullptr;
};

// A scene node. Nodes are owned by the Scene and never destroyed while it lives.
// Positions are world units; rotation is degrees about Z (0 = identity); a node is
// live only when it and every ancestor are active.
class Node {
public:
    std::string name;
    std::string tag;
    // Set whenever position, rotation or scale is written; cleared only by the code that reads it.
    bool transformChanged = true;

    Node(std::string name, Scene* scene) : name(std::move(name)), scene_(scene) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene& scene() const { return *scene_; }

    // Hierarchy
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Node* child(int i) const { return i >= 0 && i < childCount() ? children_[i] : nullptr; }
    int siblingIndex() const;
    // Moves this node under `parent` (nullptr = top of the scene), keeping its local transform.
    void setParent(Node* parent);
    std::string path() const;

    // Activity
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);
    // Sets the flag without lifecycle calls; for building a subtree that is not awake yet.
    void setActiveQuiet(bool active) { activeSelf_ = active; }

    // Deferred content: `build` fills this (inactive) node the first time it is activated or
    // ensureBuilt() is called, whichever comes first, and never again. Lets a scene list
    // subtrees it may never show without paying for them up front.
    void setBuilder(std::function<void(Node&)> build) { builder_ = std::move(build); }
    bool built() const { return !builder_; }
    void ensureBuilt();

    // Local transform
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; transformChanged = true; }
    float localRotation() const { return localRot_; }
    void setLocalRotation(float degrees) { localRot_ = degrees; transformChanged = true; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; transformChanged = true; }

    // World transform (computed through the parents on demand)
    Vec3 position() const;
    void setPosition(Vec3 world);
    float rotation() const;
    void setRotation(float degrees);
    Vec3 lossyScale() const;
    Vec3 transformPoint(Vec3 local) const;         // local -> world
    Vec3 inverseTransformPoint(Vec3 world) const;  // world -> local

    // Components
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        addComponent(std::move(c));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> c);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first from this node, inactive nodes included.
    template <class T>
    std::vector<T*> getAllInChildren() const {
        std::vector<T*> out;
        visit([&](const Node& n) {
            for (auto* t : n.getAll<T>()) out.push_back(t);
        });
        return out;
    }
    template <class T>
    T* getInChildren() const {
        T* found = nullptr;
        visitUntil([&](const Node& n) { return (found = n.get<T>()) != nullptr; });
        return found;
    }
    // Depth-first pre-order walk of this node and all its descendants (inactive included).
    void visit(const std::function<void(const Node&)>& fn) const;
    void visitMutable(const std::function<void(Node&)>& fn);
    bool visitUntil(const std::function<bool(const Node&)>& fn) const;
    // First node named exactly `name`, depth first from this node itself.
    Node* find(const std::string& name) const;

private:
    friend class Scene;
    Scene* scene_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    std::function<void(Node&)> builder_;
    Vec3 localPos_{0, 0, 0};
    float localRot_ = 0;
    Vec3 localScale_{1, 1, 1};
};

// Script components: the lifecycle the scene drives.
//  - onCreate: once, the first time the node is live (whether or not the behaviour is enabled)
//  - onEnable / onDisable: when the behaviour starts / stops running (enabled and live)
//  - onStart: the first frame, right before the first onUpdate
//  - onUpdate: every frame while running
class Behaviour : public Component {
public:
    void setEnabled(bool on) override;
    bool isRunning() const { return running_; }
    bool isCreated() const { return created_; }

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onDisable() {}
    virtual void onTriggerEnter(Node* other) {}
    virtual void onTriggerExit(Node* other) {}
    virtual void onCollisionEnter(Node* other) {}
    virtual void onPointerOver() {}
    virtual void onApplicationQuit() {}

    // Delayed action owned by this behaviour: cancelled when its node stops being live.
    uint64_t delay(double seconds, std::function<void()> action);
    void cancelDelays();  // every delayed action this behaviour owns
    // Named methods for delayed invocation by name.
    void registerMethod(const std::string& name, std::function<void()> fn);
    bool invoke(const std::string& method, double seconds);

private:
    friend class Scene;
    bool created_ = false;
    bool started_ = false;
    bool running_ = false;
    std::vector<std::pair<std::string, std::function<void()>>> methods_;
};

// A static pointer slot for the game's singletons, emptied when a scene is torn down
// so the next scene (a test, a restart) claims it afresh.
void registerStaticReset(std::function<void()> reset);
void resetStatics();
template <class T>
class StaticRef {
public:
    StaticRef() { registerStaticReset([this] { ptr_ = nullptr; }); }
    StaticRef& operator=(T* p) { ptr_ = p; return *this; }
    operator T*() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
private:
    T* ptr_ = nullptr;
};

}  // namespace eng
