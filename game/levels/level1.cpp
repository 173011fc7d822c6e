// Level 1: rub the beard off the old man in one stroke.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level1 : public Level {
public:
    ENG_TYPE_NAME(Level1)
    eng::Node* Beard = nullptr;       // erasable
    eng::Node* Win = nullptr;         // the young face shown once won
    eng::Node* PlayScreen = nullptr;  // the old face with the beard

    void onCreate() override {
        Beard = Get_Child_Obj::Get_Child(node(), "Beard");
        Win = Get_Child_Obj::Get_Child(node(), "Win");
        PlayScreen = Get_Child_Obj::Get_Child(node(), "PlayScreen");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Beard) Beard->setActive(true);
        if (Win) Win->setActive(false);
        level_kit::Restore(Beard);
        if (PlayScreen) PlayScreen->setActive(true);
    }

    // Won only by a single stroke: a short one gives the whole beard back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Beard, 70)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(PlayScreen);
        level_kit::Restore(Beard);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(PlayScreen);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Win) Win->setActive(true);
            if (PlayScreen) PlayScreen->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel1 : public LevelObject<Level1, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel1)
};

ENG_REGISTER(Level1);
ENG_REGISTER(ObjLevel1);
