// Level 63: the cart has a square wheel; rub it away, a round one rolls the man off.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level63 : public Level {
public:
    ENG_TYPE_NAME(Level63)
    eng::Node* Box = nullptr;      // erasable: the square wheel
    eng::Node* Circle = nullptr;   // the round wheel, once won
    eng::Node* MoveMan = nullptr;  // the man with his cart
    eng::Vec3 getPosDefault{0, 0, 0};  // world position of "MoveMan" at creation

    void onCreate() override {
        Box = Get_Child_Obj::Get_Child(node(), "Box");
        Circle = Get_Child_Obj::Get_Child(node(), "Circle");
        if (Circle) Circle->setActive(false);
        MoveMan = Get_Child_Obj::Get_Child(node(), "MoveMan");
        if (MoveMan) getPosDefault = MoveMan->position();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        level_kit::Restore(Box);
        if (Circle) Circle->setActive(false);
        if (Box) Box->setActive(true);
        if (MoveMan) {
            // The walk has no owner, so nothing else ends it: left running it would carry
            // the man off again behind the dialog and leave him away for the next visit.
            scene().tweens.killAll(MoveMan);
            MoveMan->setPosition(getPosDefault);
        }
        Level::ResetLevel();
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Box, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(Box);
    }

    // Straight to the shell without waiting for the walk; the shell hides the level (and so
    // resets it) in the same call.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Box) Box->setActive(false);
        if (Circle) Circle->setActive(true);
        if (MoveMan) scene().tweens.start(MoveMan, eng::TweenKind::MoveWorldX, {-distanceMove, 0, 0}, 4.0f);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    const float distanceMove = 4;  // world units
};

class ObjLevel63 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel63)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level63>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level63);
ENG_REGISTER(ObjLevel63);
