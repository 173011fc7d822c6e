// New level 54: the small boxer cannot win; move the YOU label onto the big one, then attack.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// The label's place decides which attack the player is offered. A release on the label goes
// through ObjNewLevel54 to CheckToWin, which shows one of the two attack buttons. Pressing that
// button then runs WrongAttack or HandleWin. The local positions taken at creation are what a
// reset puts back.
class NewLevel54 : public Level {
public:
    ENG_TYPE_NAME(NewLevel54)
    eng::Node* controlObjs = nullptr;   // the ring as played: boxers, label, buttons
    eng::Node* strongBoxer = nullptr;
    eng::Node* weakBoxer = nullptr;
    eng::Node* youText = nullptr;       // the draggable label
    eng::Node* finishLevel = nullptr;   // the knock-out
    eng::Node* youTextPos = nullptr;    // the label's place over the strong boxer
    std::vector<eng::Button*> btnMoveAtk;  // 0: the attack that loses, 1: the one that wins
    float disCheck = 0.4f;
    eng::Vec3 textDefaultPos{0, 0, 0};  // local
    eng::Vec3 weakBoxerPos{0, 0, 0};    // local; kept, never used

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("controlObjs", controlObjs);
        v.field("strongBoxer", strongBoxer);
        v.field("weakBoxer", weakBoxer);
        v.field("youText", youText);
        v.field("finishLevel", finishLevel);
        v.field("youTextPos", youTextPos);
        v.field("btnMoveAtk", btnMoveAtk);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        // Both listeners are wired only when the list holds exactly two buttons. ResetLevel adds
        // none, so replaying the level does not stack them.
        if (btnMoveAtk.size() == 2) {
            btnMoveAtk[0]->addListener([this] { WrongAttack(); });
            btnMoveAtk[1]->addListener([this] {
                // After a win the ring and its buttons stay up for another half second, so a
                // second press must not start the win again.
                if (!HasWon()) HandleWin(nullptr);
            });
        }
        if (youText) textDefaultPos = youText->localPosition();
        if (weakBoxer) weakBoxerPos = weakBoxer->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        // The label goes back home below, so the losing attack has to be the one on offer again.
        ShowButton(0);
        if (controlObjs) controlObjs->setActive(true);
        if (finishLevel) finishLevel->setActive(false);
        if (youText) youText->setLocalPosition(textDefaultPos);
    }

    // A dropped label stays where it was let go; only an object with another name is sent home.
    // The distance is measured from the label in either case, whatever was released.
    void CheckToWin(eng::Node* curObj, eng::Vec3 defaultPos) {
        if (!youText || !youTextPos) return;
        const eng::Vec3 d = curObj->localPosition() - defaultPos;
        // Compares squared length, so no root is needed: the limit is a shift of about 0.00001. A
        // shift of 0.001 squares to 0.000001 and counts as a move.
        if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;  // unmoved
        if (curObj->name != youText->name) {
            scene().tweens.start(curObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
            level_kit::TickFail(curObj);
        }
        // The limit itself counts: with 0.4, a distance of 0.4 offers button 1 and 0.5 offers
        // button 0.
        ShowButton(StaticFunction::GetDistanceByMagnitude(youText, youTextPos) <= disCheck ? 1 : 0);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { ShowKnockOut(true); });
        Level::HandleWin(currentObj);
    }

private:
    // The small boxer attacks and is knocked out; the ring comes back, then the cross.
    void WrongAttack() {
        if (HasWon()) return;
        ShowKnockOut(true);
        // Both waits run from the press: knock-out at 0 s, ring back at 0.5 s, cross at 1 s.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { ShowKnockOut(false); });
        Mn_Corotine::DelayFunc(this, 1.0f, [this] { level_kit::TickFail(node()); });
    }

    void ShowKnockOut(bool on) {
        if (controlObjs) controlObjs->setActive(!on);
        if (finishLevel) finishLevel->setActive(on);
    }

    // Turns on the button at that index and turns the others off; an index outside the list hides
    // them all.
    void ShowButton(int shown) {
        for (int i = 0; i < static_cast<int>(btnMoveAtk.size()); ++i)
            if (btnMoveAtk[i]) btnMoveAtk[i]->node()->setActive(i == shown);
    }
};

// On the YOU label.
class ObjNewLevel54 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjNewLevel54)
    eng::Node* parentObj = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        defaultPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<NewLevel54>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(NewLevel54);
ENG_REGISTER(ObjNewLevel54);
