// Level 59: the girl feels watched; the ghost hides behind her mirror.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level59 : public Level {
public:
    ENG_TYPE_NAME(Level59)
    eng::Node* Miorror = nullptr;    // erasable
    eng::Node* Girl = nullptr;
    eng::Node* ScareGirl = nullptr;  // shown once won

    void onCreate() override {
        Miorror = Get_Child_Obj::Get_Child(node(), "Miorror");
        Girl = Get_Child_Obj::Get_Child(node(), "Girl");
        ScareGirl = Get_Child_Obj::Get_Child(node(), "ScareGirl");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (auto* m = level_kit::MaskOf(Miorror)) m->ResetTexture();
        if (Girl) Girl->setActive(true);
        if (ScareGirl) ScareGirl->setActive(false);
        Level::ResetLevel();
    }

    // A short stroke gives the mirror back, silently.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Miorror, 80)) {
            HandleWin(nullptr);
            return;
        }
        if (auto* m = level_kit::MaskOf(Miorror)) m->ResetTexture();
    }

    // Straight to the shell, which hides the level in the same call; its reset runs at once.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Girl) Girl->setActive(false);
        if (ScareGirl) ScareGirl->setActive(true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel59 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel59)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level59>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level59);
ENG_REGISTER(ObjLevel59);
