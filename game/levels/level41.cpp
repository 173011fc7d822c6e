// Level 41: the boy is tied to the chair; rub the rope off and he is free.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level41 : public Level {
public:
    ENG_TYPE_NAME(Level41)
    eng::Node* Rope = nullptr;         // erasable
    eng::Node* empty_Chair = nullptr;  // erasable
    eng::Node* control = nullptr;      // the tied boy on his chair
    eng::Node* boyAnim = nullptr;      // the boy jumping free once won
    eng::Node* RopeChair = nullptr;    // the empty chair with the cut rope
    eng::Node* Boy = nullptr;          // settable from the scene; the rules never read it

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Rope, 75)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(Rope);
        level_kit::Restore(empty_Chair);
        level_kit::Restore(Rope);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Rope);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (RopeChair) RopeChair->setActive(true);
            if (control) control->setActive(false);
            if (boyAnim) boyAnim->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        if (RopeChair) RopeChair->setActive(false);
        if (boyAnim) boyAnim->setActive(false);
        if (control) control->setActive(true);
        level_kit::Restore(empty_Chair);
        level_kit::Restore(Rope);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Rope", Rope);
        v.field("empty_Chair", empty_Chair);
        v.field("control", control);
        v.field("boyAnim", boyAnim);
        v.field("RopeChair", RopeChair);
        v.field("Boy", Boy);
    }
};

class ObjLevel41 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel41)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !objParent) return;
        if (auto* level = objParent->get<Level41>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level41);
ENG_REGISTER(ObjLevel41);
