// Level 54: the monkey will not eat a muddy banana; wipe the mud off.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level54 : public Level {
public:
    ENG_TYPE_NAME(Level54)
    eng::Node* dirty = nullptr;         // erasable: the mud
    eng::Node* dirtyBanana = nullptr;   // the sulking monkey and his muddy banana
    eng::Node* finishBanana = nullptr;  // the happy monkey and a clean banana

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (dirtyBanana) dirtyBanana->setActive(true);
        if (finishBanana) finishBanana->setActive(false);
        level_kit::Restore(dirty);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(dirty, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(dirty);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (finishBanana) finishBanana->setActive(true);
            if (dirtyBanana) dirtyBanana->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("dirty", dirty);
        v.field("dirtyBanana", dirtyBanana);
        v.field("finishBanana", finishBanana);
    }
};

class ObjLevel54 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel54)
    eng::Node* parent = nullptr;

    void onCreate() override { GetTransformParent(parent); }
    // Only once some press has landed on a touchable node.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!parent || !currentObj) return;
        if (auto* level = parent->get<Level54>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level54);
ENG_REGISTER(ObjLevel54);
