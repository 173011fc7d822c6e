// Level 61: the girl is trapped by fire; rub the flames out and she jumps for joy.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level61 : public Level {
public:
    ENG_TYPE_NAME(Level61)
    eng::Node* Fire = nullptr;  // erasable
    eng::Node* Girl = nullptr;
    eng::Vec3 posDefaultGirl{0, 0, 0};  // world

    void onCreate() override {
        Fire = Get_Child_Obj::Get_Child(node(), "Fire");
        Girl = Get_Child_Obj::Get_Child(node(), "Girl");
        if (Girl) posDefaultGirl = Girl->position();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (auto* m = level_kit::MaskOf(Fire)) m->ResetTexture();
        if (Fire) Fire->setActive(true);
        if (Girl) {
            // The bounce belongs to no one: killing her tweens is what ends it.
            scene().tweens.killAll(Girl);
            Girl->setPosition(posDefaultGirl);
        }
        Level::ResetLevel();
    }

    // A short stroke gives the flames back, silently.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Fire, 85)) {
            HandleWin(nullptr);
            return;
        }
        if (auto* m = level_kit::MaskOf(Fire)) m->ResetTexture();
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Fire) Fire->setActive(false);
        JumpUp();
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    float forceJump = 0.5f;  // world Y of the top of the bounce; minus it is the bottom

    // Absolute heights, so the bounce never drifts.
    void JumpUp() {
        if (!Girl) return;
        const uint64_t id = scene().tweens.start(Girl, eng::TweenKind::MoveWorldY, {forceJump, 0, 0}, 0.5f);
        scene().tweens.onComplete(id, [this] { JumpDown(); });
    }
    void JumpDown() {
        if (!Girl) return;
        const uint64_t id = scene().tweens.start(Girl, eng::TweenKind::MoveWorldY, {-forceJump, 0, 0}, 0.5f);
        scene().tweens.onComplete(id, [this] { JumpUp(); });
    }
};

class ObjLevel61 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel61)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level61>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level61);
ENG_REGISTER(ObjLevel61);
