// Level 8: the minion cries because of his cracked goggle glass, not for the present.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"


// Runs a rub-off puzzle: when a rubbed node is released, ObjLevel8 on it finds the Level8 on its
// parent and calls CheckToWin. The state of BrokenGlass alone picks the outcome, a win that swaps
// the crying minion for the smiling one or a fail that restores what was rubbed. The child nodes
// are looked up once in onCreate, and disabling the level resets it for the next visit.
class Level8 : public Level {
public:
    ENG_TYPE_NAME(Level8)
    eng::Node* Gifts = nullptr;
    eng::Node* SmileMinion = nullptr;
    eng::Node* CryMinion = nullptr;
    eng::Node* BrokenGlass = nullptr;
    eng::Node* posTick = nullptr;

    void onCreate() override {
        Gifts = Get_Child_Obj::Get_Child(node(), "Gifts");
        SmileMinion = Get_Child_Obj::Get_Child(node(), "SmileMinion");
        CryMinion = Get_Child_Obj::Get_Child(node(), "CryMinion");
        BrokenGlass = Get_Child_Obj::Get_Child(node(), "BrokenGlass");
        posTick = Get_Child_Obj::Get_Child(node(), "PosTick");
    }
    void onUpdate() override { ShowMousePoint(); }

    // The releasing node does not matter: only the glass decides.
    void CheckToWin(eng::Node* /*currentObj*/) {
        if (Mn_CheckTexture::CheckTexture_Removed(BrokenGlass, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posTick);
        // Both surfaces are restored after a failed release, so rubbing does not add up from one
        // try to the next.
        level_kit::Restore(BrokenGlass);
        level_kit::Restore(Gifts);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        // The faces change 0.4 s after the tick, while the base win step below runs at once.
        Mn_Corotine::DelayFunc(this, 0.4f, [this] {
            if (CryMinion) CryMinion->setActive(false);
            if (SmileMinion) SmileMinion->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(BrokenGlass);
        level_kit::Restore(Gifts);
        if (CryMinion) CryMinion->setActive(true);
        if (SmileMinion) SmileMinion->setActive(false);
    }
    void onDisable() override { ResetLevel(); }
};

class ObjLevel8 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel8)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }
    // Only the node that was rubbed runs the check, so one release checks once.
    void HandleEndClick(eng::Node* currentObj) override {
        // The match is by name, not by pointer, so rubbed nodes need distinct names or one release
        // would run several checks.
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level8>()) level->CheckToWin(currentObj);
    }
};

ENG_REGISTER(Level8);
ENG_REGISTER(ObjLevel8);
