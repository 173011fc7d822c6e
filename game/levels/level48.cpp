// Level 48: a mountain stands between the girl and the sea. Rub it away, stroke by stroke.
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level48 : public Level {
public:
    ENG_TYPE_NAME(Level48)
    eng::Node* Mountain = nullptr;       // erasable
    eng::Node* girl = nullptr;
    eng::Node* swimmingFloat = nullptr;  // in the sea, shown once won
    eng::Vec3 defaultPosGirl{0, 0, 0};   // world position at creation

    void onCreate() override {
        Level::onCreate();
        Mountain = Get_Child_Obj::Get_Child(node(), "Mountain");
        girl = Get_Child_Obj::Get_Child(node(), "girl");
        swimmingFloat = Get_Child_Obj::Get_Child(node(), "swimmingFloat");
        if (girl) defaultPosGirl = girl->position();
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Mountain);
        if (Mountain) Mountain->setActive(true);
        if (swimmingFloat) swimmingFloat->setActive(false);
        if (girl) girl->setPosition(defaultPosGirl);
    }

    // No restore on a miss: what each stroke rubs off the mountain stays gone.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Mountain, 85)) HandleWin(nullptr);
    }

    // Straight to the shell: no sign and no wait. Hiding the level resets it in the same call.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (girl && swimmingFloat) girl->setPosition(swimmingFloat->position());
        if (Mountain) Mountain->setActive(false);
        if (swimmingFloat) swimmingFloat->setActive(true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel48 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel48)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level48>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level48);
ENG_REGISTER(ObjLevel48);
