// Level 128: the knight against the monster. Stop the swinging arrow in the green zone and
// the knight strikes first; stop it anywhere else and the monster does.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/framework/swinging_marker.h"
#include "game/shell/main_ui.h"

class Level128 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level128)
    eng::Node* posLeftCheck = nullptr;   // "Checkleft"
    eng::Node* posRightCheck = nullptr;  // "Checkright"
    eng::Node* slayer = nullptr;
    eng::Node* monster = nullptr;
    eng::Vec3 slayerDefaultPos{0, 0, 0};   // local
    eng::Vec3 monsterDefaultPos{0, 0, 0};  // local
    float moveSpeed = 3;        // world units per second; the scene sets it

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
    }

    // The marker starts where the scene put it.
    void onCreate() override {
        FindMarker();
        posLeftCheck = Get_Child_Obj::Get_Child(node(), "Checkleft");
        posRightCheck = Get_Child_Obj::Get_Child(node(), "Checkright");
        slayer = Get_Child_Obj::Get_Child(node(), "slayer");
        monster = Get_Child_Obj::Get_Child(node(), "monster");
        if (slayer) slayerDefaultPos = slayer->localPosition();
        if (monster) monsterDefaultPos = monster->localPosition();
    }

    void onUpdate() override { SwingMarker(moveSpeed); }

    void onDisable() override { ResetLevel(); }

    // The slayer is shown again too: whichever side lost is hidden, and the next visit
    // needs both.
    void ResetLevel() override {
        MarkerToLeftEnd();
        if (slayer) {
            slayer->setLocalPosition(slayerDefaultPos);
            slayer->setActive(true);
        }
        if (monster) {
            monster->setLocalPosition(monsterDefaultPos);
            monster->setActive(true);
        }
    }

    void CheckControllPos() {
        if (swinging_marker::InWindow(controlObj, posLeftCheck, posRightCheck)) {
            MoveControll = false;
            Strike(slayer, monster);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            return;
        }
        if (!controlObj || !posLeft || !posRight) return;
        if (!swinging_marker::Between(controlObj->localPosition().x, posLeft->localPosition().x,
                                      posRight->localPosition().x))
            return;
        // Too early or too late: the monster strikes first, and the level completes all the same.
        MoveControll = false;
        Strike(monster, slayer);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    // `attacker` runs to `target`, which is gone a second later.
    void Strike(eng::Node* attacker, eng::Node* target) {
        if (!attacker || !target) return;
        scene().tweens.start(attacker, eng::TweenKind::MoveLocal, target->localPosition(), 1.0f, this);
        Mn_Corotine::DelayFunc(this, 1.0f, [target] { target->setActive(false); });
    }
};

class ObjLevel128 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel128)
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level128>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level128);
ENG_REGISTER(ObjLevel128);
