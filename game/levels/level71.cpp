// Level 71: she wants straight hair; curls go straight when they are wet.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

// Water painted over the drawing sprite is measured by CheckToWin, and enough of it swaps the
// curly girl for the straight-haired one and asks the main UI for the next level. Too little is
// wiped, so each attempt starts dry. ResetLevel, which also runs on disable, reverses the swap and
// clears the water.
class Level71 : public Level {
public:
    ENG_TYPE_NAME(Level71)
    eng::Node* Water = nullptr;         // the drawing sprite
    eng::Node* StraightGirl = nullptr;  // shown once won
    eng::Node* CurrlyGirl = nullptr;    // "CurlyGirl"

    void onCreate() override {
        Water = Get_Child_Obj::Get_Child(node(), "Water");
        StraightGirl = Get_Child_Obj::Get_Child(node(), "StraightGirl");
        if (StraightGirl) StraightGirl->setActive(false);
        CurrlyGirl = Get_Child_Obj::Get_Child(node(), "CurlyGirl");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (StraightGirl) StraightGirl->setActive(false);
        if (CurrlyGirl) CurrlyGirl->setActive(true);
        level_kit::Clear(Water);
        Level::ResetLevel();
    }

    void CheckToWin() {
        // Coverage does not build up over failed checks: 20 percent followed by another 20 never
        // reaches 30.
        if (Mn_CheckTexture::CheckTexture_HaveColor(Water, 30)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Clear(Water);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        if (StraightGirl) StraightGirl->setActive(true);
        if (CurrlyGirl) CurrlyGirl->setActive(false);
        // The girls are swapped even when no main UI instance exists; only the move to the next
        // level is skipped.
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel71 : public LevelObject<Level71, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel71)
};

ENG_REGISTER(Level71);
ENG_REGISTER(ObjLevel71);
