// Hard level 3: a present with no ribbon. Rub the lid away in one stroke to see what is inside.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel3 : public Level {
public:
    ENG_TYPE_NAME(HardLevel3)
    eng::Node* Top = nullptr;     // "Top": the lid, erasable
    eng::Node* Botton = nullptr;  // "Botton": the box under it

    void onCreate() override {
        Top = Get_Child_Obj::Get_Child(node(), "Top");
        Botton = Get_Child_Obj::Get_Child(node(), "Botton");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // Not the base reset: the lid only.
    void ResetLevel() override {
        level_kit::Restore(Top);
        if (Top) Top->setActive(true);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Top, 75)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(Top);
        level_kit::TickFail(node());
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Top) Top->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

// On the lid. The same script on "Botton" would win at any release, as its guard asks for
// nothing more than the level.
class HardObjLevel3 : public CheckClick {
public:
    ENG_TYPE_NAME(HardObjLevel3)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        auto* level = objParent ? objParent->get<HardLevel3>() : nullptr;
        if (!level) return;
        if (level->Botton && node()->name == level->Botton->name) {
            level->HandleWin(nullptr);
            return;
        }
        level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel3);
ENG_REGISTER(HardObjLevel3);
