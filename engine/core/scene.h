#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/camera.h"
#include "engine/ui/input.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/tween.h"
#include "engine/ui/ui.h"

namespace eng {

class AudioServer;
class Store;
class Device;
class Resources;
class Physics;

// What the next frame would show, in brief: equal stamps draw the same picture.
struct SceneLook {
    uint64_t stamp = 0;
    // A tween, animation, particle or awake physics body is running: the picture changes
    // by itself, so it is drawn every frame whatever the stamp says.
    bool moving = false;
};

// The one scene: owns every node and drives behaviours, delayed actions, tweens,
// physics and animation on the main loop.
//
// Order of one frame (step):
//   1. time advances by dt; input applies the queued events
//   2. UI: button presses and field focus
//   3. physics step; trigger and collision callbacks
//   4. behaviours in tree order (depth first, component order): onStart before the
//      first onUpdate, then onUpdate; pointer-over after all updates
//   5. delayed actions that are due, in due-time order (ties: start order)
//   6. tweens, then animations and particles
//   7. audio bookkeeping
// Lifecycle: when a node becomes live, each of its live descendants in tree order gets
// onCreate (first time only) and then onEnable for enabled behaviours; when a behaviour
// stops running (disabled, or its node no longer live) it gets onDisable, and then its
// delayed actions are cancelled and the tweens it owns are killed. A delayed action whose
// owner's node is not live when it falls due does not run.
// Input: a press that a widget took in step 2 is hidden from the behaviours (Input).
class Scene {
public:
    Scene();
    ~Scene();

    // Services (set by the runtime; tests may plug their own)
    Time time;
    Input input;
    Camera camera;
    Log log;
    Random random;
    Tweens tweens;
    UiSystem ui;
    AudioServer* audio = nullptr;
    Store* store = nullptr;
    Device* device = nullptr;
    Resources* resources = nullptr;
    Physics& physics() { return *physics_; }

    // Nodes. New nodes start inactive-free: call activate() on roots once built.
    Node* createNode(const std::string& name, Node* parent = nullptr);
    const std::vector<Node*>& roots() const { return roots_; }
    size_t nodeCount() const { return nodes_.size(); }
    Node* find(const std::string& name) const;  // depth first over the roots
    // Runs the creation/enable steps of a freshly built live subtree.
    void awaken(Node* root);
    // Deactivates, without lifecycle calls, the top nodes among those created from index `first` on.
    void parkNodesFrom(size_t first);

    void step(double dt);
    void quit();  // the application-quit step of every behaviour
    bool quitRequested = false;

    // Delayed actions
    uint64_t addDelay(Behaviour* owner, double seconds, std::function<void()> action);
    void cancelDelays(Behaviour* owner);
    size_t pendingDelays() const { return delays_.size(); }

    // Called by Node.
    void liveChanged(Node* node, bool live);
    void behaviourEnabledChanged(Behaviour* b);
    void reparent(Node* node, Node* parent);

    // Every behaviour that would get onUpdate this frame, in call order.
    std::vector<Behaviour*> runningBehaviours() const;

    // One walk over the live nodes: the camera, the tree's shape, each node's active flag and
    // transform, each component's enabled flag and what it draws (Component::hashLook).
    SceneLook look() const;

private:
    void syncRunning(Behaviour* b);
    void runDelays();
    void advanceAnimations(float dt);

    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Node*> roots_;
    std::unique_ptr<Physics> physics_;
    struct Delayed { uint64_t id; Behaviour* owner; double due; std::function<void()> action; };
    std::vector<Delayed> delays_;
    uint64_t nextDelayId_ = 1;
};

}  // namespace eng
