// Level 58: a girl with spots on her face; rub them all off in one stroke.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level58 : public Level {
public:
    ENG_TYPE_NAME(Level58)
    eng::Node* Acne = nullptr;  // erasable
    eng::Node* girl = nullptr;  // "Girl": both ticks show here

    void onCreate() override {
        Acne = Get_Child_Obj::Get_Child(node(), "Acne");
        girl = Get_Child_Obj::Get_Child(node(), "Girl");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (auto* m = level_kit::MaskOf(Acne)) m->ResetTexture();
        if (Acne) Acne->setActive(true);
        Level::ResetLevel();
    }

    // Won only by a single stroke: a short one gives every spot back.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Acne, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(girl);
        if (auto* m = level_kit::MaskOf(Acne)) m->ResetTexture();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(girl);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Acne) Acne->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel58 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel58)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level58>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level58);
ENG_REGISTER(ObjLevel58);
