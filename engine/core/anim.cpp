/*
 * Plays keyframed states on a node and simulates particles. Starting a state applies its time 0 at
 * once; each advance then moves the clock and writes the interpolated values to the node and its
 * sprite renderer. The emitter spawns first, then ages, moves and removes, so new particles
 * already move in the step that made them.
 */
#include "engine/core/anim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/draw/sprite.h"

namespace eng {

void Animation::play(const std::string& state) {
    // An unknown name leaves the current state running, and states[current_] never inserts an
    // empty entry for it.
    if (!states.count(state)) return;
    current_ = state;
    time_ = 0;
    playing_ = true;
    applyAt(0);
}

bool Animation::isPlaying() const { return playing_; }

void Animation::advance(float dt) {
    if (!playing_) return;
    const State& s = states[current_];
    time_ += dt;
    if (time_ >= s.duration) {
        // Keeps the overshoot: with duration 1, time 1.25 goes on at 0.25. A zero duration cannot
        // be wrapped, so it ends like a one-shot.
        if (s.loop && s.duration > 0) time_ = std::fmod(time_, s.duration);
        else { time_ = s.duration; applyAt(time_); playing_ = false; return; }
    }
    applyAt(time_);
}

void Animation::applyAt(float t) {
    const State& s = states[current_];
    if (s.keys.empty()) return;
    Node* n = node();
    // Each channel interpolates between the keys that carry it.
    auto channel = [&](auto has, auto get, auto set) {
        const Key* before = nullptr; const Key* after = nullptr;
        for (const Key& k : s.keys) {
            if (!has(k)) continue;
            // Relies on keys sorted by time; of several keys at the same time, the last one wins.
            if (k.time <= t) before = &k;
            else { after = &k; break; }
        }
        if (!before && !after) return;
        if (!before) { set(get(*after)); return; }
        if (!after || after->time <= before->time) { set(get(*before)); return; }
        // Keys at 1 and 3 with t = 1.5 give u = 0.25.
        float u = (t - before->time) / (after->time - before->time);
        set(get(*before) + (get(*after) - get(*before)) * u);
    };
    channel([](const Key& k) { return k.hasPos; }, [](const Key& k) { return k.pos; },
            [&](Vec3 v) { n->setLocalPosition(v); });
    channel([](const Key& k) { return k.hasScale; }, [](const Key& k) { return k.scale; },
            [&](Vec3 v) { n->setLocalScale(v); });
    channel([](const Key& k) { return k.hasRot; }, [](const Key& k) { return k.rot; },
            [&](float v) { n->setLocalRotation(v); });
    auto* sr = n->get<SpriteRenderer>();
    if (sr) {
        channel([](const Key& k) { return k.hasAlpha; }, [](const Key& k) { return k.alpha; },
                [&](float v) { sr->color.a = v; });
        const Key* last = nullptr;
        // Sprites switch instead of blending; before the first sprite key the renderer keeps what
        // it has.
        for (const Key& k : s.keys)
            if (k.sprite && k.time <= t) last = &k;
        if (last) sr->sprite = last->sprite;
    }
}

void ParticleEmitter::advance(float dt, Random& rng) {
    auto emit = [&] {
        float a = (direction + rng.range(-spread / 2, spread / 2)) * kDegToRad;
        float v = speed * rng.range(0.6f, 1.2f);
        particles.push_back({node()->position(), {std::cos(a) * v, std::sin(a) * v, 0}, 0,
                             lifetime * rng.range(0.7f, 1.0f), rng.range(-180, 180)});
    };
    if (!burstDone_) {
        burstDone_ = true;
        for (int i = 0; i < burst; ++i) emit();
    }
    // The fraction carries over between frames: rate 20 and dt 0.125 give 2.5, so two are emitted
    // and 0.5 stays.
    carry_ += rate * dt;
    while (carry_ >= 1) { emit(); carry_ -= 1; }
    for (auto& p : particles) {
        p.age += dt;
        p.vel.y += gravity * dt;
        p.pos += p.vel * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.life; });
}

ENG_REGISTER(Animation);
ENG_REGISTER(ParticleEmitter);

}  // namespace eng
