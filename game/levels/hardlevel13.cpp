// Hard level 13: a 6 that should be a 9. The line under it is what says which way is up.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel13 : public Level {
public:
    ENG_TYPE_NAME(HardLevel13)
    eng::Node* gachChan = nullptr;  // the underline, erasable
    eng::Node* six = nullptr;       // the number, with the "SixRotate" state

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(gachChan);
        // A replay starts with a 6 again, not with the 9 the last win left.
        if (six) {
            if (auto* anim = six->get<eng::Animation>()) anim->stop();
            six->setLocalRotation(0);
        }
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(gachChan, 75)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(six);
        level_kit::Restore(gachChan);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(six);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (auto* anim = six ? six->get<eng::Animation>() : nullptr) anim->play("SixRotate");
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("gachChan", gachChan);
        v.field("six", six);
    }
};

class ObjHardLevel13 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel13)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj) return;
        if (auto* level = objParent->get<HardLevel13>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel13);
ENG_REGISTER(ObjHardLevel13);
