// Level 105: there is no green paint; mix the blue and the yellow.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level105 : public Level {
public:
    ENG_TYPE_NAME(Level105)
    std::vector<eng::Node*> Colors;      // 0 and 1 are the pair that makes green
    std::vector<eng::Vec3> defaultPos;   // world position of each of Colors at creation
    eng::Node* green = nullptr;          // the mixed paint
    float disCheck = 0.8f;               // world units between colours 0 and 1 that still count

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Colors", Colors);
        v.field("green", green);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        defaultPos.assign(Colors.size(), eng::Vec3{0, 0, 0});
        StaticFunction::GetDefaultPos(defaultPos, Colors);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (green) green->setActive(false);
        StaticFunction::ResetDefaultPos(defaultPos, Colors);
        for (eng::Node* c : Colors)
            if (c) c->setActive(true);
    }

    void ColorCheck(eng::Node* obj, eng::Vec3 posDefault) {
        if (!obj || Colors.size() < 2 || !Colors[0] || !Colors[1]) return;
        if (StaticFunction::GetDistanceByMagnitude(Colors[0], Colors[1]) <= disCheck) {
            // The green shows up where the dropped paint landed.
            if (obj->name == "blue") {
                if (green) green->setPosition(Colors[0]->position());
                level_kit::TickWin(green);
            } else if (obj->name == "yellow") {
                if (green) green->setPosition(Colors[1]->position());
                level_kit::TickWin(green);
            }
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(obj);
        Vibrate();
        // Unowned: a paint let go just before the level is left still lands home.
        scene().tweens.start(obj, eng::TweenKind::MoveLocal, posDefault, 0.5f);
    }

    void HandleWin(eng::Node* currentObj) override {
        if (green) green->setActive(true);
        for (eng::Node* c : Colors)
            if (c) c->setActive(false);
        Level::HandleWin(currentObj);
    }
};

class ObjLevel105 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel105)
    eng::Node* parentObj = nullptr;
    eng::Vec3 posDefault{0, 0, 0};  // own local position at creation

    void onCreate() override {
        posDefault = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level105>()) level->ColorCheck(currentObj, posDefault);
    }
};

ENG_REGISTER(Level105);
ENG_REGISTER(ObjLevel105);
