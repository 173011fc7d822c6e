// Level 74: his dumbbell is only an outline and weighs nothing; colour it in solid.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level74 : public Level {
public:
    ENG_TYPE_NAME(Level74)
    eng::Node* DrawDumbbell = nullptr;  // the drawing sprite
    eng::Node* Win = nullptr;           // the lifter with a real dumbbell
    eng::Node* LoseDumbbell = nullptr;  // the empty outline

    void onCreate() override {
        DrawDumbbell = Get_Child_Obj::Get_Child(node(), "DrawDumbbell");
        Win = Get_Child_Obj::Get_Child(node(), "Win");
        LoseDumbbell = Get_Child_Obj::Get_Child(node(), "LoseDumbbell");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (auto* m = level_kit::MaskOf(DrawDumbbell)) m->MakeOverMaskTexture();
        if (Win) Win->setActive(false);
        if (LoseDumbbell) LoseDumbbell->setActive(true);
        if (DrawDumbbell) DrawDumbbell->setActive(true);
        Level::ResetLevel();
    }

    // Paint adds up over strokes: a short one is kept.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_HaveColor(DrawDumbbell, 80)) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Win) Win->setActive(true);
        if (LoseDumbbell) LoseDumbbell->setActive(false);
        if (DrawDumbbell) DrawDumbbell->setActive(false);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel74 : public LevelObject<Level74, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel74)
};

ENG_REGISTER(Level74);
ENG_REGISTER(ObjLevel74);
