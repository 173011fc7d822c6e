// Level 60: a man falls from a plane; his backpack holds the parachute.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level60 : public Level {
public:
    ENG_TYPE_NAME(Level60)
    eng::Node* Balo = nullptr;        // the backpack, erasable
    eng::Node* FallingMan = nullptr;
    eng::Node* SafeMan = nullptr;     // under the open parachute, shown once won
    eng::Vec3 posDefaultSafeMan{0, 0, 0};  // world

    void onCreate() override {
        Balo = Get_Child_Obj::Get_Child(node(), "Balo");
        FallingMan = Get_Child_Obj::Get_Child(node(), "FallingMan");
        SafeMan = Get_Child_Obj::Get_Child(node(), "SafeMan");
        if (SafeMan) posDefaultSafeMan = SafeMan->position();
    }

    // The glide down belongs to no one and runs on behind the dialog, moving the hidden
    // parachute after the reset put it back: a new visit starts without it.
    void onEnable() override {
        Level::onEnable();
        if (!glide_) return;
        scene().tweens.kill(glide_);
        glide_ = 0;
        if (SafeMan) SafeMan->setPosition(posDefaultSafeMan);
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        if (auto* m = level_kit::MaskOf(Balo)) m->ResetTexture();
        if (FallingMan) FallingMan->setActive(true);
        if (SafeMan) {
            SafeMan->setActive(false);
            SafeMan->setPosition(posDefaultSafeMan);
        }
        Level::ResetLevel();
    }

    // A short stroke gives the backpack back, silently.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Balo, 80)) {
            HandleWin(nullptr);
            return;
        }
        if (auto* m = level_kit::MaskOf(Balo)) m->ResetTexture();
    }

    // Straight to the shell, without waiting for the glide.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (FallingMan) FallingMan->setActive(false);
        if (SafeMan) {
            SafeMan->setActive(true);
            glide_ = scene().tweens.start(SafeMan, eng::TweenKind::MoveWorldY, {-2.5f, 0, 0}, 3.0f);
        }
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    uint64_t glide_ = 0;  // the last glide started; 0 = none
};

class ObjLevel60 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel60)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level60>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level60);
ENG_REGISTER(ObjLevel60);
