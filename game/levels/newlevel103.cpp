// New level 103: a locked-looking door with a PUSH sign; the key is a red herring.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// The level decides no win of its own: its scene calls HandleWin (see NewLevel103Push).
class NewLevel103 : public Level {
public:
    ENG_TYPE_NAME(NewLevel103)
    eng::Node* control = nullptr;  // the scene while playing
    eng::Node* fnLevel = nullptr;  // shown once won

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("control", control);
        v.field("fnLevel", fnLevel);
    }

    void onCreate() override { resetWhenReplayed = true; }

    void onUpdate() override { ShowMousePoint(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (control) control->setActive(true);
        if (fnLevel) fnLevel->setActive(false);
    }

    void CheckToWin() {}

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (control) control->setActive(false);
            if (fnLevel) fnLevel->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// Dragging things about decides nothing here.
class NewObjLevel103 : public CheckClick {
public:
    ENG_TYPE_NAME(NewObjLevel103)
    eng::Node* parentObj = nullptr;

    void onCreate() override { CheckClick::onCreate(); }

    void HandleEndClick(eng::Node* /*currentObj*/) override { GetTransformParent(parentObj); }
};

// The scene's wiring of the win, as a button's click would be: a press that begins on this
// node and is released wins the level above it. Later presses on nothing do not count, though
// the pressed node is kept.
class NewLevel103Push : public CheckClick {
public:
    ENG_TYPE_NAME(NewLevel103Push)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        CheckClick::onCreate();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (hits.empty() || currentObj != node() || !parentObj) return;
        if (auto* level = parentObj->get<NewLevel103>()) level->HandleWin(node());
    }
};

ENG_REGISTER(NewLevel103);
ENG_REGISTER(NewObjLevel103);
ENG_REGISTER(NewLevel103Push);
