// Level 62: a girl is stuck in the sea; rub the water away and she plays on the sand.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level62 : public Level {
public:
    ENG_TYPE_NAME(Level62)
    eng::Node* SeaGirl = nullptr;   // erasable: the sea with the girl in it
    eng::Node* PlayGirl = nullptr;  // the girl playing on the sand, once won

    void onCreate() override {
        SeaGirl = Get_Child_Obj::Get_Child(node(), "SeaGirl");
        PlayGirl = Get_Child_Obj::Get_Child(node(), "PlayGirl");
        if (PlayGirl) PlayGirl->setActive(false);
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        level_kit::Restore(SeaGirl);
        if (PlayGirl) PlayGirl->setActive(false);
        Level::ResetLevel();
    }

    // One stroke or nothing: a short one gives the whole sea back, without a cross.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(SeaGirl, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(SeaGirl);
    }

    // Straight to the shell, which hides the level (and so resets it) in the same call.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (PlayGirl) PlayGirl->setActive(true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel62 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel62)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level62>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level62);
ENG_REGISTER(ObjLevel62);
