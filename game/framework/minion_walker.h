#pragma once
// The character of the walking levels: stepped along its own X by on-screen buttons (a held
// walk button clicks every frame) and made to jump from the ground under physics. Each level's
// script says what a step does at the ends of its walk.
#include <cmath>
#include <string>

#include "engine/core/node.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

class MinionWalker : public eng::Behaviour {
public:
    eng::Rigidbody* rb = nullptr;
    eng::Button* buttonMove = nullptr;      // towards -X
    eng::Button* buttonJump = nullptr;
    eng::Button* buttonMoveBack = nullptr;  // towards +X
    float moveSpeed = 1;                    // world units per second of steps
    float jumpHeight = 1;                   // upward speed of a jump, world units per second
    eng::Vec3 defaultPos{0, 0, 0};          // local
    bool isGrounded = false;

    void reflect(eng::FieldVisitor& v) override {
        v.field("buttonMove", buttonMove);
        v.field("buttonJump", buttonJump);
        v.field("buttonMoveBack", buttonMoveBack);
        v.field("moveSpeed", moveSpeed);
        v.field("jumpHeight", jumpHeight);
    }

    void onCreate() override {
        defaultPos = node()->localPosition();
        rb = node()->get<eng::Rigidbody>();
        if (buttonMove) buttonMove->addListener([this] { MinionMove(); });
        if (buttonJump) buttonJump->addListener([this] { MinionJump(); });
        if (buttonMoveBack) buttonMoveBack->addListener([this] { MoveMinionBack(); });
    }

    virtual void MinionMove() { Step(-1); }
    virtual void MoveMinionBack() { Step(1); }

    void MinionJump() {
        if (!isGrounded) return;
        if (rb) rb->velocity = {0, jumpHeight};
        isGrounded = false;
    }

    void onCollisionEnter(eng::Node* other) override {
        if (other->tag == "Ground") isGrounded = true;
    }

protected:
    // One frame's step along the node's own X (turned by its rotation, not scaled), as a
    // translate in the node's own axes does; `sign` -1 towards -X.
    void Step(float sign) {
        const float d = sign * moveSpeed * scene().time.deltaTime;
        const float a = node()->rotation() * eng::kDegToRad;
        node()->setPosition(node()->position() + eng::Vec3{d * std::cos(a), d * std::sin(a), 0});
    }
};
