// Level 75: the fisherman's rod has no line; draw one from the rod tip down to the fish.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level75 : public Level {
public:
    ENG_TYPE_NAME(Level75)
    eng::Node* DrawRope = nullptr;         // paintable: the line the player draws
    eng::Node* Fishing = nullptr;          // the fisherman waiting with a bare rod
    eng::Node* Catching = nullptr;         // the fisherman with his catch
    eng::Node* CheckTopDraw = nullptr;     // check zone at the rod tip
    eng::Node* CheckBottomDraw = nullptr;  // check zone at the fish

    void onCreate() override {
        Level::onCreate();
        DrawRope = Get_Child_Obj::Get_Child(node(), "DrawRope");
        Fishing = Get_Child_Obj::Get_Child(node(), "Fishing");
        Catching = Get_Child_Obj::Get_Child(node(), "Catching");
        CheckTopDraw = Get_Child_Obj::Get_Child(node(), "CheckTopDraw");
        CheckBottomDraw = Get_Child_Obj::Get_Child(node(), "CheckBottomDraw");
        level_kit::SetActive(Catching, false);
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        level_kit::Clear(DrawRope);
        level_kit::Clear(CheckTopDraw);
        level_kit::Clear(CheckBottomDraw);
        level_kit::SetActive(Catching, false);
        level_kit::SetActive(Fishing, true);
        level_kit::SetActive(DrawRope, true);
        level_kit::SetActive(CheckBottomDraw, true);
        level_kit::SetActive(CheckTopDraw, true);
        Level::ResetLevel();
    }

    // The line must reach both ends in one stroke: a short one is wiped, zones and all.
    void CheckToWin() {
        if (level_kit::Painted(CheckTopDraw) && level_kit::Painted(CheckBottomDraw)) {
            HandleWin(nullptr);
            return;
        }
        if (level_kit::Painted(CheckTopDraw)) level_kit::Clear(CheckTopDraw);
        if (level_kit::Painted(CheckBottomDraw)) level_kit::Clear(CheckBottomDraw);
        level_kit::Clear(DrawRope);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::SetActive(Catching, true);
        level_kit::SetActive(Fishing, false);
        level_kit::SetActive(DrawRope, false);
        level_kit::SetActive(CheckBottomDraw, false);
        level_kit::SetActive(CheckTopDraw, false);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel75 : public LevelObject<Level75, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel75)
};

ENG_REGISTER(Level75);
ENG_REGISTER(ObjLevel75);
