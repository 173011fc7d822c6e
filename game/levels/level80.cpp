// Level 80: a triangle that should be a star; draw its two missing points.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level80 : public Level {
public:
    ENG_TYPE_NAME(Level80)
    eng::Node* LeftDraw = nullptr;   // paintable: where the left point goes
    eng::Node* RightDraw = nullptr;  // paintable: where the right point goes
    eng::Node* StarDone = nullptr;
    eng::Node* Triangle = nullptr;
    bool checkLeftDraw = false;
    bool checkRightDraw = false;

    void onCreate() override {
        Level::onCreate();
        LeftDraw = Get_Child_Obj::Get_Child(node(), "leftDraw");
        RightDraw = Get_Child_Obj::Get_Child(node(), "rightDraw");
        StarDone = Get_Child_Obj::Get_Child(node(), "StarDone");
        Triangle = Get_Child_Obj::Get_Child(node(), "Triangle");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        checkLeftDraw = false;
        checkRightDraw = false;
        level_kit::SetActive(Triangle, true);
        level_kit::SetActive(StarDone, false);
        level_kit::Clear(LeftDraw);
        level_kit::Clear(RightDraw);
    }

    // Each side is remembered once reached, so the two points may be drawn one at a time.
    void CheckToWin() {
        if (!checkLeftDraw && level_kit::Painted(LeftDraw)) checkLeftDraw = true;
        if (!checkRightDraw && level_kit::Painted(RightDraw)) checkRightDraw = true;
        if (checkLeftDraw && checkRightDraw) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::SetActive(Triangle, false);
        level_kit::SetActive(StarDone, true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel80 : public LevelObject<Level80, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel80)
};

ENG_REGISTER(Level80);
ENG_REGISTER(ObjLevel80);
