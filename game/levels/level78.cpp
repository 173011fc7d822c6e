// Level 78: a girl shivers by an empty fire pit; draw her a fire big enough to warm her.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level78 : public Level {
public:
    ENG_TYPE_NAME(Level78)
    eng::Node* FireDraw = nullptr;  // paintable: the flames the player draws
    eng::Node* WarmGirl = nullptr;
    eng::Node* ColdGirl = nullptr;

    void onCreate() override {
        Level::onCreate();
        FireDraw = Get_Child_Obj::Get_Child(node(), "FireDraw");
        WarmGirl = Get_Child_Obj::Get_Child(node(), "WarmGirl");
        ColdGirl = Get_Child_Obj::Get_Child(node(), "ColdGirl");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::SetActive(WarmGirl, false);
        level_kit::SetActive(ColdGirl, true);
        level_kit::Clear(FireDraw);
    }

    // One stroke has to fill half the pit; a smaller fire goes out.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_HaveColor(FireDraw, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Clear(FireDraw);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::SetActive(WarmGirl, true);
        level_kit::SetActive(ColdGirl, false);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel78 : public LevelObject<Level78, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel78)
};

ENG_REGISTER(Level78);
ENG_REGISTER(ObjLevel78);
