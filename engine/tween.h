#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.h"

namespace eng {

class Node;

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
        std::function<void()> onComplete;
    };

    uint64_t start(Node* node, TweenKind kind, Vec3 to, float seconds);
    // For a rotation or one axis only x of `to` is used.
    Tween* find(uint64_t id);
    void onComplete(uint64_t id, std::function<void()> fn);
    void setLoops(uint64_t id, int loops, bool yoyo);
    void kill(uint64_t id);               // stops without completing
    int killAll(Node* node);              // every tween of that node; returns how many
    bool isTweening(const Node* node) const;
    void advance(float dt);
    size_t count() const { return tweens_.size(); }

private:
    void apply(Tween& t, float k);
    std::vector<Tween> tweens_;
    uint64_t nextId_ = 1;
};

}  // namespace eng
