// Level 2: a crying man who hates his beard; rub almost all of it off in one stroke.
#include "engine/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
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
        Mn_Tick_Sign::instance->SetTickFail(node());
        // Only the rubbed pixels come back; the beard is never painted, so this is a full restore.
        if (maskBeard) maskBeard->ResetTextureDraw();
    }

    void HandleWin(eng::Node* currentObj) override {
        Mn_Tick_Sign::instance->SetTickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Smile) Smile->setActive(true);
            if (Cry) Cry->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel2 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel2)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj) return;
        if (auto* level = parentObj->get<Level2>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level2);
ENG_REGISTER(ObjLevel2);
