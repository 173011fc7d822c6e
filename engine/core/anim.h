#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw/image.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/reflect.h"

namespace eng {

struct Sprite;

// Keyframed states played by name on the node's local transform, alpha and sprite.
class Animation : public Component {
public:
    ENG_TYPE_NAME(Animation)
    struct Key {
        float time = 0;
        bool hasPos = false, hasRot = false, hasScale = false, hasAlpha = false;
        Vec3 pos, scale{1, 1, 1};
        float rot = 0, alpha = 1;
        std::shared_ptr<Sprite> sprite;  // swapped in at this key
    };
    struct State {
        float duration = 1;
        bool loop = false;
        std::vector<Key> keys;  // sorted by time
    };
    std::map<std::string, State> states;
    std::string defaultState;  // played when the node first becomes live

    void play(const std::string& state);
    bool isPlaying() const;
    const std::string& current() const { return current_; }
    void advance(float dt);  // called by the scene every frame while live and enabled
    void stop() { playing_ = false; }
    void hashLook(LookHash& h) const override { h.moving = h.moving || playing_; }

private:
    void applyAt(float t);
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
    bool defaultDone_ = false;
    friend class Scene;
};

// A simple particle effect: emits sprites that drift, shrink and fade.
class ParticleEmitter : public Component {
public:
    ENG_TYPE_NAME(ParticleEmitter)
    std::shared_ptr<Sprite> sprite;
    float rate = 20;         // particles per second while live
    float lifetime = 1.2f;   // seconds
    float speed = 2;         // world units per second
    float spread = 360;      // degrees around `direction`
    float direction = 90;    // degrees, 90 = up
    float gravity = -2;      // world units / s^2
    float startSize = 0.4f;  // world units
    float endSize = 0.1f;
    int burst = 0;           // emitted at once when the node becomes live
    int sortingOrder = 50;
    struct Particle { Vec3 pos; Vec3 vel; float age; float life; float spin; };
    std::vector<Particle> particles;

    void advance(float dt, class Random& rng);
    void hashLook(LookHash& h) const override {
        h.add(sprite.get());
        h.add(sortingOrder);
        h.add(startSize);
        h.add(endSize);
        h.add(uint64_t(particles.size()));
        h.moving = h.moving || !particles.empty();
    }
    void reflect(FieldVisitor& v) override {
        v.field("rate", rate);
        v.field("lifetime", lifetime);
        v.field("speed", speed);
        v.field("burst", burst);
    }

private:
    float carry_ = 0;
    bool burstDone_ = false;
    friend class Scene;
};

}  // namespace eng
