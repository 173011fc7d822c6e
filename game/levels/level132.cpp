// Level 132: four cats, one plate of fish gone; pick the cat that ate it.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// No state and no reset of its own: the base disable step just stops its delayed actions.
class Level132 : public Level {
public:
    ENG_TYPE_NAME(Level132)

    void HandleWin(eng::Node* currentObj) override {
        if (!currentObj) return;
        if (currentObj->name != "CatChose") {
            level_kit::TickFail(currentObj);
            return;
        }
        level_kit::TickWin(currentObj);
        Level::HandleWin(currentObj);
    }
};

// On every candidate cat.
class ObjLevel132 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel132)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent ? objParent->get<Level132>() : nullptr) level->HandleWin(node());
    }
};

ENG_REGISTER(Level132);
ENG_REGISTER(ObjLevel132);
