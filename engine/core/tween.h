#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Node;
class Behaviour;

enum class TweenKind { MoveWorld, MoveLocal, MoveWorldX, MoveWorldY, MoveLocalX, MoveLocalY,
                       RotateLocal, RotateWorld, ScaleLocal };

// Timed moves of node transforms on the main loop. Ease is out-quad; a negative loop
// count repeats forever; yoyo loops run back and forth.
class Tweens {
public:
    struct Tween {
        uint64_t id = 0;
        Node* node = nullptr;
        TweenKind kind = TweenKind::MoveWorld;
        Vec3 from, to;
        float duration = 1;
        float elapsed = 0;
        int loops = 1;
        bool yoyo = false;
        bool started = false;
        const Behaviour* owner = nullptr;  // dies with it (see killOwnedBy); may be null
        std::function<void()> onComplete;
    };

    // `owner`, when given, is the behaviour whose tween this is: the scene kills it when that
    // behaviour stops running (its level left, reset or disabled), so no completion action
    // of a level outlives the level.
    uint64_t start(Node* node, TweenKind kind, Vec3 to, float seconds, const Behaviour* owner = nullptr);
    // For a rotation or one axis only x of `to` is used.
    Tween* find(uint64_t id);
    void onComplete(uint64_t id, std::function<void()> fn);
    void setLoops(uint64_t id, int loops, bool yoyo);
    void kill(uint64_t id);               // stops without completing
    int killAll(Node* node);              // every tween of that node; returns how many
    int killOwnedBy(const Behaviour* owner);  // without completing; returns how many
    bool isTweening(const Node* node) const;
    // Some tween moves a node that is drawn (live); tweens of parked nodes show nothing.
    bool movesLiveNode() const;
    void advance(float dt);
    size_t count() const { return tweens_.size(); }

private:
    void apply(Tween& t, float k);
    std::vector<Tween> tweens_;
    uint64_t nextId_ = 1;
};

}  // namespace eng
