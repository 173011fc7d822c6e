// Level 38: no switch in sight; rub the glowing bulb out, over as many strokes as it takes.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level38 : public Level {
public:
    ENG_TYPE_NAME(Level38)
    eng::Node* bongden = nullptr;  // the bulb, erasable

    void onCreate() override { bongden = Get_Child_Obj::Get_Child(node(), "bongden"); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (bongden) bongden->setActive(true);
        if (auto* m = level_kit::MaskOf(bongden)) m->ResetTexture();
        Level::ResetLevel();
    }

    // The bulb's own script decides; see ObjLevel38.
    void CheckToWin() {}

    // Straight to the shell: no tick and no wait.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (bongden) bongden->setActive(false);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

// Sits on the erasable sprite itself, a direct child of the level. Strokes add up: nothing is
// restored between releases.
class ObjLevel38 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel38)
    eng::Node* parentObj = nullptr;

    void onCreate() override { parentObj = node()->parent(); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!Mn_CheckTexture::CheckTexture_Removed(node(), 85)) return;
        if (auto* level = parentObj ? parentObj->get<Level38>() : nullptr) level->HandleWin(nullptr);
    }
};

ENG_REGISTER(Level38);
ENG_REGISTER(ObjLevel38);
