// Level 72: the car cannot cross the gap between two mountains; draw it a bridge.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level72 : public Level {
public:
    ENG_TYPE_NAME(Level72)
    // The first Level72 made; the drawing sprite's script reaches its level through it.
    static inline eng::StaticRef<Level72> instance72;
    eng::Node* DrawBrige = nullptr;       // the drawing sprite
    eng::Node* CheckMountain1 = nullptr;  // check zone on the left cliff's edge
    eng::Node* CheckMountain2 = nullptr;  // check zone on the right cliff's edge

    void onCreate() override {
        if (!instance72) instance72 = this;
        DrawBrige = Get_Child_Obj::Get_Child(node(), "DrawBrige");
        CheckMountain1 = Get_Child_Obj::Get_Child(node(), "CheckMountain1");
        CheckMountain2 = Get_Child_Obj::Get_Child(node(), "CheckMountain2");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        ClearDrawing();
    }

    void CheckToWin() {
        auto* left = level_kit::MaskOf(CheckMountain1);
        auto* right = level_kit::MaskOf(CheckMountain2);
        if (left && right && left->HavePixelColor() && right->HavePixelColor()) {
            HandleWin(nullptr);
            return;
        }
        ClearDrawing();
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    void ClearDrawing() {
        level_kit::Clear(CheckMountain1);
        level_kit::Clear(CheckMountain2);
        level_kit::Clear(DrawBrige);
    }
};

class ObjLevel72 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel72)

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (Level72::instance72) Level72::instance72->CheckToWin();
    }
};

ENG_REGISTER(Level72);
ENG_REGISTER(ObjLevel72);
