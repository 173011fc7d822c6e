// Hard level 44: the power is out, but the storm outside has a bolt to spare for the lamp.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/check_light.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel44 : public Level {
public:
    ENG_TYPE_NAME(HardLevel44)
    eng::Node* topDen = nullptr;     // the lamp's dark head, with the trigger that feels the bolt
    eng::Node* botDen = nullptr;     // the lamp's stand
    eng::Node* finishDen = nullptr;  // the whole lamp, lit
    eng::Node* fnBongDen = nullptr;  // the bulb: the win tick shows there

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("topDen", topDen);
        v.field("botDen", botDen);
        v.field("finishDen", finishDen);
        v.field("fnBongDen", fnBongDen);
    }

    void onDisable() override { ResetLevel(); }

    // What the player dragged stays where it was dropped.
    void ResetLevel() override {
        Level::ResetLevel();
        if (topDen) topDen->setActive(true);
        if (botDen) botDen->setActive(true);
        if (finishDen) finishDen->setActive(false);
    }

    void CheckToWin() {
        auto* light = topDen ? topDen->get<CheckLight70>() : nullptr;
        if (light && light->isCheck) HandleWin(nullptr);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(fnBongDen);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (topDen) topDen->setActive(false);
            if (botDen) botDen->setActive(false);
            if (finishDen) finishDen->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On what the player drags; only a release of its own node asks.
class ObjHardLevel44 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel44)
    eng::Node* parent = nullptr;

    void onCreate() override { GetTransformParent(parent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parent->get<HardLevel44>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel44);
ENG_REGISTER(ObjHardLevel44);
