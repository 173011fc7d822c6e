// Level 115: the monkey's controls are missing; put the hint in its slot, then walk him to
// the banana.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/minion_walker.h"
#include "game/framework/utilities.h"

// The walker of this level: no bound towards -X (a wall stops it), home at once from local
// X 3.8 on, and it wins by touching the banana.
class MinionMovement115 : public MinionWalker {
public:
    ENG_TYPE_NAME(MinionMovement115)

    void MoveMinionBack() override {
        Step(1);
        if (node()->localPosition().x >= 3.8f) node()->setLocalPosition(defaultPos);
    }

    void onTriggerEnter(eng::Node* other) override {
        if (other->tag != "banana") return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level>() : nullptr) level->HandleWin(nullptr);
    }
};

class Level115 : public Level {
public:
    ENG_TYPE_NAME(Level115)
    eng::Node* minion = nullptr;
    eng::Node* banana = nullptr;
    eng::Node* textMoveMinion = nullptr;  // the hint the player drags into its slot
    eng::Node* finishMinion = nullptr;    // the monkey with his banana
    eng::Node* buttonControl = nullptr;   // the three buttons, shown once the hint is in place
    eng::Node* posTrue = nullptr;         // the hint's slot
    float disCheck = 0.3f;                // world units between the hint and its slot that still count
    eng::Vec3 minionDefautlPos{0, 0, 0}, bananaDefaultPos{0, 0, 0}, textMinionDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("minion", minion);
        v.field("banana", banana);
        v.field("textMoveMinion", textMoveMinion);
        v.field("finishMinion", finishMinion);
        v.field("buttonControl", buttonControl);
        v.field("posTrue", posTrue);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (minion) minionDefautlPos = minion->localPosition();
        if (banana) bananaDefaultPos = banana->localPosition();
        if (textMoveMinion) textMinionDefaultPos = textMoveMinion->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (textMoveMinion) textMoveMinion->setActive(true);
        if (banana) banana->setActive(true);
        if (minion) minion->setActive(true);
        if (buttonControl) buttonControl->setActive(false);
        if (finishMinion) finishMinion->setActive(false);
        if (minion) minion->setLocalPosition(minionDefautlPos);
        if (banana) banana->setLocalPosition(bananaDefaultPos);
        if (textMoveMinion) textMoveMinion->setLocalPosition(textMinionDefaultPos);
    }

    void CheckTextPos() {
        if (!textMoveMinion || !posTrue) return;
        if (StaticFunction::GetDistanceByMagnitude(textMoveMinion, posTrue) <= disCheck) {
            textMoveMinion->setLocalPosition(posTrue->localPosition());
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (buttonControl) buttonControl->setActive(true);
            });
            return;
        }
        eng::Vec3 d = textMoveMinion->localPosition() - textMinionDefaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(textMoveMinion);
        scene().tweens.start(textMoveMinion, eng::TweenKind::MoveLocal, textMinionDefaultPos, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(finishMinion);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (textMoveMinion) textMoveMinion->setActive(false);
            if (buttonControl) buttonControl->setActive(false);
            if (banana) banana->setActive(false);
            if (minion) minion->setActive(false);
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (finishMinion) finishMinion->setActive(true);
            });
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel115 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel115)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name || !parentObj) return;
        if (auto* level = parentObj->get<Level115>()) level->CheckTextPos();
    }
};

ENG_REGISTER(MinionMovement115);
ENG_REGISTER(Level115);
ENG_REGISTER(ObjLevel115);
