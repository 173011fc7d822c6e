// Level 114: the monkey cannot walk or jump up to his banana; hand it to him.
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

namespace {

// Unity-style Translate in the node's own axes: turned by its rotation, not scaled.
void TranslateSelf(eng::Node* n, eng::Vec3 d) {
    const float a = n->rotation() * eng::kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    n->setPosition(n->position() + eng::Vec3{d.x * c - d.y * s, d.x * s + d.y * c, d.z});
}

}  // namespace

// A character walked one step per button click (a held walk button clicks every frame) and
// made to jump from the ground. Its steps stay between local X 0.1 and 3: past either, it
// glides home.
class MinionMovement : public eng::Behaviour {
public:
    ENG_TYPE_NAME(MinionMovement)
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

    void MinionMove() {
        TranslateSelf(node(), {-moveSpeed * scene().time.deltaTime, 0, 0});
        if (node()->localPosition().x <= 0.1f)
            scene().tweens.start(node(), eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }

    void MoveMinionBack() {
        TranslateSelf(node(), {moveSpeed * scene().time.deltaTime, 0, 0});
        if (node()->localPosition().x >= 3)
            scene().tweens.start(node(), eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
    }

    void MinionJump() {
        if (!isGrounded) return;
        if (rb) rb->velocity = {0, jumpHeight};
        isGrounded = false;
    }

    void onCollisionEnter(eng::Node* other) override {
        if (other->tag == "Ground") isGrounded = true;
    }
};

class Level114 : public Level {
public:
    ENG_TYPE_NAME(Level114)
    eng::Node* buttonControl = nullptr;  // the three buttons
    eng::Node* finishMinion = nullptr;   // the monkey with his banana
    eng::Node* minion = nullptr;
    eng::Node* banana = nullptr;
    float disCheck = 0.3f;               // world units between banana and minion that still count
    eng::Vec3 minionDefaultPos{0, 0, 0}, bananaDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("buttonControl", buttonControl);
        v.field("finishMinion", finishMinion);
        v.field("minion", minion);
        v.field("banana", banana);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (minion) minionDefaultPos = minion->localPosition();
        if (banana) bananaDefaultPos = banana->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (buttonControl) buttonControl->setActive(true);
        if (minion) minion->setActive(true);
        if (banana) banana->setActive(true);
        if (finishMinion) finishMinion->setActive(false);
        if (minion) minion->setLocalPosition(minionDefaultPos);
        if (banana) banana->setLocalPosition(bananaDefaultPos);
    }

    void CheckToWin() {
        if (!banana || !minion) return;
        if (StaticFunction::GetDistanceByMagnitude(banana, minion) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        eng::Vec3 d = banana->localPosition() - bananaDefaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(banana);
        scene().tweens.start(banana, eng::TweenKind::MoveLocal, bananaDefaultPos, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(minion);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (buttonControl) buttonControl->setActive(false);
            if (minion) minion->setActive(false);
            if (banana) banana->setActive(false);
            Mn_Corotine::DelayFunc(this, 0.2f, [this] {
                if (finishMinion) finishMinion->setActive(true);
            });
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel114 : public LevelObject<Level114, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel114)
};

ENG_REGISTER(MinionMovement);
ENG_REGISTER(Level114);
ENG_REGISTER(ObjLevel114);
