// Level 76: a man who wants to fly and a balloon out of reach; tie them together with a string.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level76 : public Level {
public:
    ENG_TYPE_NAME(Level76)
    eng::Node* DrawRope = nullptr;              // paintable: the string the player draws
    eng::Node* CheckTopDrawBalloon = nullptr;   // check zone at the balloon's knot
    eng::Node* CheckBottomDrawLeft = nullptr;   // check zone at the man's left hand
    eng::Node* CheckBottomDrawRight = nullptr;  // check zone at the man's right hand
    eng::Node* Balloon = nullptr;
    eng::Node* Man = nullptr;
    eng::Node* FlyMan = nullptr;                // the man hanging from the balloon
    eng::Vec3 posDefaultBall{0, 0, 0};          // world position of "Balloon" at creation

    void onCreate() override {
        Level::onCreate();
        DrawRope = Get_Child_Obj::Get_Child(node(), "DrawRope");
        CheckTopDrawBalloon = Get_Child_Obj::Get_Child(node(), "CheckTopDrawBalloon");
        CheckBottomDrawLeft = Get_Child_Obj::Get_Child(node(), "CheckBottomDrawLeft");
        CheckBottomDrawRight = Get_Child_Obj::Get_Child(node(), "CheckBottomDrawRight");
        Balloon = Get_Child_Obj::Get_Child(node(), "Balloon");
        Man = Get_Child_Obj::Get_Child(node(), "Man");
        FlyMan = Get_Child_Obj::Get_Child(node(), "FlyMan");
        level_kit::SetActive(FlyMan, false);
        if (Balloon) posDefaultBall = Balloon->position();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        for (eng::Node* n : {DrawRope, CheckTopDrawBalloon, CheckBottomDrawLeft, CheckBottomDrawRight}) {
            level_kit::Clear(n);
            level_kit::SetActive(n, true);
        }
        if (Balloon) {
            scene().tweens.killAll(Balloon);
            Balloon->setPosition(posDefaultBall);
        }
        level_kit::SetActive(FlyMan, false);
        level_kit::SetActive(Man, true);
        Level::ResetLevel();
    }

    // Either hand will do; the right one is looked at only when the left one is bare.
    void CheckToWin() {
        if (level_kit::Painted(CheckTopDrawBalloon) && (level_kit::Painted(CheckBottomDrawLeft) || level_kit::Painted(CheckBottomDrawRight))) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Clear(DrawRope);
        level_kit::Clear(CheckTopDrawBalloon);
        level_kit::Clear(CheckBottomDrawLeft);
        level_kit::Clear(CheckBottomDrawRight);
    }

    void HandleWin(eng::Node* /*currentObj*/) override {
        for (eng::Node* n : {DrawRope, CheckTopDrawBalloon, CheckBottomDrawLeft, CheckBottomDrawRight, Man})
            level_kit::SetActive(n, false);
        level_kit::SetActive(FlyMan, true);
        // Not waited for: the shell takes over now, and the reset brings the balloon home.
        if (Balloon) scene().tweens.start(Balloon, eng::TweenKind::MoveWorldY, {16, 0, 0}, 5.0f);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel76 : public LevelObject<Level76, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel76)
};

ENG_REGISTER(Level76);
ENG_REGISTER(ObjLevel76);
