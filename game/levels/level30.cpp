// Level 30: is the pizza any good? Take a bite and see.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level30 : public Level {
public:
    ENG_TYPE_NAME(Level30)
    eng::Node* pizza = nullptr;         // erasable
    eng::Node* crackedPizza = nullptr;  // the bitten pizza, shown once won
    eng::Node* flyLike = nullptr;       // carries the hearts' particle effect

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("pizza", pizza);
        v.field("crackedPizza", crackedPizza);
        v.field("flyLike", flyLike);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // Without the base step: this level leaves the dialog, the marker and the bottom bar alone.
    void ResetLevel() override {
        if (pizza) pizza->setActive(true);
        if (flyLike) flyLike->setActive(false);
        if (crackedPizza) crackedPizza->setActive(false);
        level_kit::Restore(pizza);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(pizza, 10)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(pizza);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (pizza) pizza->setActive(false);
            if (flyLike) flyLike->setActive(true);
            if (crackedPizza) crackedPizza->setActive(true);
            PlayHearAnim();
        });
        Level::HandleWin(currentObj);
    }

private:
    // The emitter bursts its hearts as flyLike goes live; this keeps it emitting after them.
    void PlayHearAnim() {
        if (auto* hearts = flyLike ? flyLike->get<eng::ParticleEmitter>() : nullptr) hearts->setEnabled(true);
    }
};

class ObjLevel30 : public LevelObject<Level30, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel30)
};

ENG_REGISTER(Level30);
ENG_REGISTER(ObjLevel30);
