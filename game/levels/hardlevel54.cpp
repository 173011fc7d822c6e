// Hard level 54: the card is no use; three taps in a row break the piggy bank open.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel54 : public Level {
public:
    ENG_TYPE_NAME(HardLevel54)
    eng::Node* startPig = nullptr;   // "Start_Pig", the piggy bank
    eng::Node* ATMCard = nullptr;
    eng::Node* bag = nullptr;
    eng::Node* finishPig = nullptr;  // the broken bank and its coins
    int countTap = 0;                // taps in a row on the piggy bank

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("startPig", startPig);
        v.field("ATMCard", ATMCard);
        v.field("bag", bag);
        v.field("finishPig", finishPig);
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (startPig) startPig->setActive(true);
        if (ATMCard) ATMCard->setActive(true);
        if (bag) bag->setActive(true);
        countTap = 0;
        if (finishPig) finishPig->setActive(false);
    }

    // A tap anywhere else starts the count again, with no sign.
    void CheckToWin(eng::Node* currentObj) {
        if (currentObj->name == "Start_Pig") {
            if (++countTap == 3) HandleWin(currentObj);
            return;
        }
        countTap = 0;
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(startPig);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (startPig) startPig->setActive(false);
            if (ATMCard) ATMCard->setActive(false);
            if (bag) bag->setActive(false);
            if (finishPig) finishPig->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On the piggy bank, the card and the bag: a release on its own node counts.
class ObjHardLevel54 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel54)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<HardLevel54>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(HardLevel54);
ENG_REGISTER(ObjHardLevel54);
