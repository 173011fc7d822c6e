// Level 26: the turtle is too slow to cross; its bare shell rolls over the road.
#include "engine/core/anim.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level26 : public Level {
public:
    ENG_TYPE_NAME(Level26)
    eng::Node* Road = nullptr;         // erasable; rubbing it is a wrong attempt
    eng::Node* posEnd = nullptr;       // where the shell rolls to
    eng::Node* turtle = nullptr;       // "Turtle": both ticks show here
    eng::Node* posFirst = nullptr;     // the shell's place at the start, beside it
    eng::Node* turtleBody = nullptr;   // erasable
    eng::Node* turtleShell = nullptr;  // rolls with "TurtleLevel48"
    bool winCheck = false;

    void onCreate() override {
        Road = Get_Child_Obj::Get_Child(node(), "Road");
        posEnd = Get_Child_Obj::Get_Child(node(), "posEnd");
        turtle = Get_Child_Obj::Get_Child(node(), "Turtle");
        posFirst = Get_Child_Obj::Get_Child(node(), "posFirst");
        turtleBody = Get_Child_Obj::Get_Child(node(), "turtleBody");
        turtleShell = Get_Child_Obj::Get_Child(node(), "turtleShell");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Road) Road->setActive(true);
        level_kit::Restore(turtleBody);
        level_kit::Restore(Road);
        if (turtleShell) {
            // A roll cut short by leaving would go on turning the shell on the next visit.
            if (auto* anim = turtleShell->get<eng::Animation>()) anim->stop();
            if (posFirst) turtleShell->setLocalPosition(posFirst->localPosition());
            turtleShell->setLocalRotation(0);
        }
        winCheck = false;
    }

    void CheckToWin() {
        if (winCheck) return;
        if (Mn_CheckTexture::CheckTexture_Removed(turtleBody, 85)) {
            HandleWin(nullptr);
            winCheck = true;
            return;
        }
        level_kit::TickFail(turtle);
        level_kit::Restore(turtleBody);
        level_kit::Restore(Road);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(turtle);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Road) Road->setActive(false);
            level_kit::Clear(turtleBody);
            if (!turtleShell) return;
            if (auto* anim = turtleShell->get<eng::Animation>()) anim->play("TurtleLevel48");
            if (posEnd) scene().tweens.start(turtleShell, eng::TweenKind::MoveWorld, posEnd->position(), 2.0f, this);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel26 : public LevelObject<Level26, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel26)
};

ENG_REGISTER(Level26);
ENG_REGISTER(ObjLevel26);
