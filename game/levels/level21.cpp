// Level 21: the balloons would lift the elephant if the 10 kg weight were gone.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level21 : public Level {
public:
    ENG_TYPE_NAME(Level21)
    eng::Node* tenKg = nullptr;       // "10kg", erasable
    eng::Node* Elephan = nullptr;     // erasable; rubbing it is a wrong attempt
    eng::Node* FlyElephan = nullptr;  // the elephant in the air, shown once won
    eng::Vec3 defaultPosFlyElephan{0, 0, 0};

    void onCreate() override {
        tenKg = Get_Child_Obj::Get_Child(node(), "10kg");
        Elephan = Get_Child_Obj::Get_Child(node(), "Elephan");
        FlyElephan = Get_Child_Obj::Get_Child(node(), "FlyElephan");
        if (FlyElephan) defaultPosFlyElephan = FlyElephan->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (tenKg) tenKg->setActive(true);
        if (Elephan) Elephan->setActive(true);
        if (FlyElephan) FlyElephan->setActive(false);
        level_kit::Restore(tenKg);
        if (FlyElephan) FlyElephan->setLocalPosition(defaultPosFlyElephan);
    }

    // One stroke must take half the weight: a failed check gives it all back, so strokes
    // never add up.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(tenKg, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(tenKg);
        level_kit::Restore(Elephan);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (tenKg) tenKg->setActive(false);
            if (Elephan) Elephan->setActive(false);
            if (!FlyElephan) return;
            FlyElephan->setActive(true);
            scene().tweens.start(FlyElephan, eng::TweenKind::MoveLocalY, {2.5f, 0, 0}, 1.0f, this);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel21 : public LevelObject<Level21, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel21)
};

ENG_REGISTER(Level21);
ENG_REGISTER(ObjLevel21);
