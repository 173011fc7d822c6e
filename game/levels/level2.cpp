// Level 2: a crying man who hates his beard; rub almost all of it off in one stroke.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level2 : public Level {
public:
    ENG_TYPE_NAME(Level2)
    eng::Node* Smile = nullptr;
    eng::Node* Cry = nullptr;
    eng::Node* Beard = nullptr;  // erasable
    MaskFinger* maskBeard = nullptr;

    void onCreate() override {
        Smile = Get_Child_Obj::Get_Child(node(), "Smile");
        Cry = Get_Child_Obj::Get_Child(node(), "Cry");
        Beard = Get_Child_Obj::Get_Child(node(), "Beard");
        maskBeard = Beard ? Beard->get<MaskFinger>() : nullptr;
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Smile) Smile->setActive(false);
        if (Cry) Cry->setActive(true);
        if (maskBeard) maskBeard->ResetTextureParallel();
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Beard, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        // Only the rubbed pixels come back; the beard is never painted, so this is a full restore.
        if (maskBeard) maskBeard->ResetTextureDraw();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Smile) Smile->setActive(true);
            if (Cry) Cry->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel2 : public LevelObject<Level2, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel2)
};

ENG_REGISTER(Level2);
ENG_REGISTER(ObjLevel2);
