// Level 108: too dark to see; the torch lies open and empty, put the batteries in it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level108 : public Level {
public:
    ENG_TYPE_NAME(Level108)
    eng::Node* skin = nullptr;         // the empty torch, hidden once won
    eng::Node* pinAll = nullptr;       // the batteries the player drags
    eng::Node* control = nullptr;      // the torch's battery slot
    eng::Node* pinComplete = nullptr;  // the lit torch and what it shows
    float disCheckPinAllToControl = 0.9f;  // world units between pinAll and control that still count
    eng::Vec3 pinAllefaultPos{0, 0, 0};    // of `pinAll`, local
    eng::Vec3 skinDefaultPos{0, 0, 0};     // of `skin`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("skin", skin);
        v.field("pinAll", pinAll);
        v.field("control", control);
        v.field("pinComplete", pinComplete);
        v.field("disCheckPinAllToControl", disCheckPinAllToControl);
    }

    void onCreate() override {
        if (pinAll) pinAllefaultPos = pinAll->localPosition();
        if (skin) skinDefaultPos = skin->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (skin) skin->setActive(true);
        if (pinAll) pinAll->setActive(true);
        if (pinComplete) pinComplete->setActive(false);
        if (pinAll) pinAll->setLocalPosition(pinAllefaultPos);
        if (skin) skin->setLocalPosition(skinDefaultPos);
    }

    // The skin's changed flag is the platform's: set by any write of its transform (the
    // reset writes it), never cleared here.
    void CheckToWin() {
        if (!pinAll || !control || !skin) return;
        if (StaticFunction::GetDistanceByMagnitude(pinAll, control) <= disCheckPinAllToControl && skin->transformChanged) {
            HandleWin(nullptr);
            return;
        }
        const eng::Vec3 d = pinAll->localPosition() - pinAllefaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        level_kit::TickFail(pinAll);
        // Unowned: batteries let go just before the level is left still land home.
        scene().tweens.start(pinAll, eng::TweenKind::MoveLocal, pinAllefaultPos, 0.5f);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(control);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (skin) skin->setActive(false);
            if (pinAll) pinAll->setActive(false);
            if (pinComplete) pinComplete->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel108 : public LevelObject<Level108, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel108)
};

ENG_REGISTER(Level108);
ENG_REGISTER(ObjLevel108);
