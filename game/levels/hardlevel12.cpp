// Hard level 12: the ice-cream stall only opens in dry weather. Rub the rain cloud away.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel12 : public Level {
public:
    ENG_TYPE_NAME(HardLevel12)
    eng::Node* iceCream = nullptr;        // "IceCream": in the boy's hand once the sun is out
    eng::Node* trueRain = nullptr;        // "TrueRain": the rain and its cloud
    eng::Node* waterCanDelete = nullptr;  // "WaterCanDelete": the cloud, erasable
    eng::Node* finish = nullptr;          // "FinishRain": the sunny sky

    void onCreate() override {
        iceCream = Get_Child_Obj::Get_Child(node(), "IceCream");
        trueRain = Get_Child_Obj::Get_Child(node(), "TrueRain");
        waterCanDelete = Get_Child_Obj::Get_Child(node(), "WaterCanDelete");
        finish = Get_Child_Obj::Get_Child(node(), "FinishRain");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(waterCanDelete);
        if (trueRain) trueRain->setActive(true);
        if (iceCream) iceCream->setActive(false);
        // A replay starts in the rain, not under rain and sun at once.
        if (finish) finish->setActive(false);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(waterCanDelete, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(waterCanDelete);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (finish) finish->setActive(true);
            if (trueRain) trueRain->setActive(false);
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (iceCream) iceCream->setActive(true);
            });
        });
        Level::HandleWin(currentObj);
    }
};

class HardObjLevel12 : public CheckClick {
public:
    ENG_TYPE_NAME(HardObjLevel12)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<HardLevel12>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel12);
ENG_REGISTER(HardObjLevel12);
