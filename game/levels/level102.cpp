// Level 102: grandpa wants noodles and the pot is empty; his curly hair will do.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level102 : public Level {
public:
    ENG_TYPE_NAME(Level102)
    eng::Node* hair = nullptr;       // the curly hair the player drags
    eng::Node* noodleBow = nullptr;  // the empty bowl it belongs in
    eng::Node* control = nullptr;    // the scene while playing
    eng::Node* finishLvl = nullptr;  // shown once won
    float disCheck = 1;              // world units between hair and bowl that still count
    eng::Vec3 hairDfPos{0, 0, 0};    // of `hair`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("hair", hair);
        v.field("noodleBow", noodleBow);
        v.field("control", control);
        v.field("finishLvl", finishLvl);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        resetWhenReplayed = true;
        if (hair) hairDfPos = hair->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }

    void ResetLevel() override {
        if (control) control->setActive(true);
        if (finishLvl) finishLvl->setActive(false);
        if (hair) hair->setLocalPosition(hairDfPos);
        Level::ResetLevel();
    }

    void CheckToWin(eng::Node* obj, eng::Vec3 defaultPos) {
        if (!obj || !hair) return;
        if (obj->name == hair->name) {
            if (StaticFunction::GetDistanceByMagnitude(hair, noodleBow) <= disCheck) HandleWin(obj);
            return;  // the hair stays wherever it is dropped
        }
        SendBack(obj, defaultPos);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(noodleBow);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (control) control->setActive(false);
            if (finishLvl) finishLvl->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

private:
    // Unowned: the level is not reset when it is left, so the way home is finished even then.
    void SendBack(eng::Node* obj, eng::Vec3 home) {
        eng::Vec3 d = obj->localPosition() - home;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        scene().tweens.start(obj, eng::TweenKind::MoveLocal, home, 0.5f);
        level_kit::TickFail(obj);
    }
};

class ObjLevel102 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel102)
    eng::Node* parentObj = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // own, local

    void onCreate() override {
        CheckClick::onCreate();
        defaultPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level102>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(Level102);
ENG_REGISTER(ObjLevel102);
