// Level 32: the remote will not turn the TV on; put the batteries in it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level32 : public Level {
public:
    ENG_TYPE_NAME(Level32)
    eng::Node* allPin = nullptr;       // the batteries the player drags
    eng::Node* Control = nullptr;      // the remote they go into
    eng::Node* Skin = nullptr;         // erasable, a trap
    eng::Node* pinComplete = nullptr;  // shown once won
    float disCheck = 1;                // world units between allPin and Control that still count
    eng::Vec3 pinDefaultPos{0, 0, 0};  // of `allPin`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("allPin", allPin);
        v.field("Control", Control);
        v.field("Skin", Skin);
        v.field("pinComplete", pinComplete);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (allPin) pinDefaultPos = allPin->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Skin) Skin->setActive(true);
        if (allPin) allPin->setActive(true);
        if (pinComplete) pinComplete->setActive(false);
        level_kit::Restore(Skin);
        if (allPin) allPin->setLocalPosition(pinDefaultPos);
    }

    void CheckToWin() {
        if (!allPin || !Control) return;
        if (StaticFunction::GetDistanceByMagnitude(allPin, Control) <= disCheck) {
            HandleWin(nullptr);
        } else {
            level_kit::TickFail(Control);
            scene().tweens.start(allPin, eng::TweenKind::MoveLocal, pinDefaultPos, 1.0f, this);
        }
        // Whatever the batteries did, a screen rubbed bare comes back. After a miss the sign
        // service drops this second cross, but the screen is restored all the same.
        if (Mn_CheckTexture::CheckTexture_Removed(Skin, 100)) {
            level_kit::TickFail(node());
            level_kit::Restore(Skin);
        }
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Control);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (pinComplete) pinComplete->setActive(true);
            if (allPin) allPin->setActive(false);
            if (Skin) Skin->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel32 : public LevelObject<Level32, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel32)
};

ENG_REGISTER(Level32);
ENG_REGISTER(ObjLevel32);
