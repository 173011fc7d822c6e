// Level 36: a balloon holds the fish up in the air; pop it and the fish drops home.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level36 : public Level {
public:
    ENG_TYPE_NAME(Level36)
    eng::Node* balloon = nullptr;  // erasable
    eng::Node* fish = nullptr;
    eng::Vec3 defaultPosFish{0, 0, 0};

    void onCreate() override {
        balloon = Get_Child_Obj::Get_Child(node(), "balloon");
        fish = Get_Child_Obj::Get_Child(node(), "fish");
        if (fish) defaultPosFish = fish->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // The balloon's pixels are not restored here; its ResetTexture behaviour does that when
    // the level is hidden.
    void ResetLevel() override {
        Level::ResetLevel();
        if (balloon) balloon->setActive(true);
        if (fish) {
            fish->setLocalPosition(defaultPosFish);
            scene().tweens.killAll(fish);
            fish->setActive(true);
        }
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(balloon, 70)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        if (auto* m = level_kit::MaskOf(balloon)) m->ResetTextureParallel();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (balloon) balloon->setActive(false);
            if (!fish) return;
            auto& tweens = scene().tweens;
            uint64_t drop = tweens.start(fish, eng::TweenKind::MoveWorldY, {-1.5f, 0, 0}, 0.5f, this);
            tweens.onComplete(drop, [this] {
                if (fish) scene().tweens.start(fish, eng::TweenKind::MoveWorldX, {2, 0, 0}, 0.5f, this);
            });
        });
        Level::HandleWin(currentObj);
    }
};

// Only a release of the balloon itself asks for a check.
class ObjLevel36 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel36)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level36>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level36);
ENG_REGISTER(ObjLevel36);
