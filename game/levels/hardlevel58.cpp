// Hard level 58: the chick needs no tools; knock on the egg itself, twice in a row.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel58 : public Level {
public:
    ENG_TYPE_NAME(HardLevel58)
    eng::Node* main = nullptr;      // "main", the whole egg
    eng::Node* breakEgg = nullptr;  // "breakEgg", the hatched chick
    int mountClickToWin = 2;        // presses in a row on the egg that win
    int countClick = 0;

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("mountClickToWin", mountClickToWin);
    }

    void onCreate() override {
        Level::onCreate();
        main = Get_Child_Obj::Get_Child(node(), "main");
        breakEgg = Get_Child_Obj::Get_Child(node(), "breakEgg");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        countClick = 0;
        if (main) main->setActive(true);
        if (breakEgg) breakEgg->setActive(false);
    }

    void CheckToWin(eng::Node* objCheck) {
        countClick = objCheck->name == "main" ? countClick + 1 : 0;
        if (countClick == mountClickToWin) {
            level_kit::TickWin(main);
            HandleWin(objCheck);
            return;
        }
        if (objCheck->name != "main") level_kit::TickFail(objCheck);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(main);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (main) main->setActive(false);
            if (breakEgg) breakEgg->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On the egg and on each tool: acts on the press.
class HardObjLevel58 : public CheckClick {
public:
    ENG_TYPE_NAME(HardObjLevel58)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        auto* level = parentObj->get<HardLevel58>();
        // Presses are not held back after a win the way releases are: a tool pressed while
        // the chick hatches would show a cross over the won level.
        if (level && !level->HasWon()) level->CheckToWin(node());
    }
};

ENG_REGISTER(HardLevel58);
ENG_REGISTER(HardObjLevel58);
