// Level 101: the egg will not hatch; put the right one of three things on it.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level101 : public Level {
public:
    ENG_TYPE_NAME(Level101)
    std::vector<eng::Node*> optionsObject;  // the draggable options; entry 1 is the answer
    std::vector<eng::Node*> listPositions;  // home point of each option, same order
    float disCheck = 1;                     // world units, local, between the answer and the egg
    eng::Node* egg = nullptr;
    eng::Node* posEgg = nullptr;            // where the egg sits when the level starts

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("optionsObject", optionsObject);
        v.field("listPositions", listPositions);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        egg = Get_Child_Obj::Get_Child(node(), "egg");
        posEgg = Get_Child_Obj::Get_Child(node(), "Pos_egg");
    }

    void onUpdate() override { ShowMousePoint(); }
    // The level has no reset of its own: leaving it puts everything back where it started.
    void onDisable() override {
        Level::onDisable();
        GetDefaultPos();
    }

    void GetDefaultPos() {
        for (size_t i = 0; i < optionsObject.size() && i < listPositions.size(); ++i) {
            if (!optionsObject[i] || !listPositions[i]) continue;
            scene().tweens.killAll(optionsObject[i]);
            optionsObject[i]->setPosition(listPositions[i]->position());
            optionsObject[i]->setActive(true);
        }
        if (egg && posEgg) egg->setLocalPosition(posEgg->localPosition());
        if (egg) egg->setActive(true);
    }

    void CheckToWin() {
        if (optionsObject.size() < 2 || !optionsObject[1] || !egg) return;
        if (eng::distance(optionsObject[1]->localPosition(), egg->localPosition()) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        // No cross: every option simply drifts home.
        for (size_t i = 0; i < optionsObject.size() && i < listPositions.size(); ++i)
            if (optionsObject[i] && listPositions[i])
                scene().tweens.start(optionsObject[i], eng::TweenKind::MoveLocal, listPositions[i]->localPosition(),
                                     1.0f, this);
    }

    // Straight to the shell after a look at the hatched chick, without the finish tick.
    void HandleWin(eng::Node* /*currentObj*/) override {
        for (eng::Node* option : optionsObject)
            if (option) option->setActive(false);
        if (egg) egg->setActive(false);
        Mn_Corotine::DelayFunc(this, 2.0f, [] {
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }
};

class ObjLevel101 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel101)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level101>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level101);
ENG_REGISTER(ObjLevel101);
