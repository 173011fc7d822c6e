// Level 96: a hungry mouse at its hole; of all the food on the floor, only the cheese goes home.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level96 : public Level {
public:
    ENG_TYPE_NAME(Level96)
    eng::Node* HousePosCheck = nullptr;  // the mouse hole
    eng::Node* Phomai = nullptr;         // the cheese
    eng::Node* Foods = nullptr;          // every draggable food, the cheese among them
    float distanceCheckPos = 1;          // world units from the hole the cheese must land within
    std::vector<eng::Vec3> defaultPos;   // local, per child of Foods in child order

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("distanceCheckPos", distanceCheckPos);
    }

    void onCreate() override {
        Level::onCreate();
        HousePosCheck = Get_Child_Obj::Get_Child(node(), "HousePosCheck");
        Phomai = Get_Child_Obj::Get_Child(node(), "Phomai");
        Foods = Get_Child_Obj::Get_Child(node(), "Foods");
        if (Foods)
            for (eng::Node* food : Foods->children()) defaultPos.push_back(food->localPosition());
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (!Foods) return;
        for (int i = 0; i < Foods->childCount() && i < static_cast<int>(defaultPos.size()); ++i)
            Foods->child(i)->setLocalPosition(defaultPos[i]);
    }

    // Run by every food's script on every release, so one miss sends every food home.
    void CheckToWin(eng::Node* obj, eng::Vec3 oldPos, const eng::Behaviour* mover) {
        if (!Phomai || !HousePosCheck || !obj) return;
        if (StaticFunction::GetDistanceByMagnitude(Phomai, HousePosCheck) <= distanceCheckPos) {
            HandleWin(obj);
            return;
        }
        scene().tweens.start(obj, eng::TweenKind::MoveWorld, oldPos, 0.5f, mover);
    }

    // Straight to the level-complete dialog, no tick and no delay.
    void HandleWin(eng::Node* /*currentObj*/) override {
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel96 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel96)
    eng::Node* parentObj = nullptr;
    eng::Vec3 oldPos{0, 0, 0};  // own, WORLD

    void onCreate() override {
        oldPos = node()->position();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!parentObj) return;
        // Owned by this script: a glide cut short by leaving the level ends with it.
        if (auto* level = parentObj->get<Level96>()) level->CheckToWin(node(), oldPos, this);
    }
};

ENG_REGISTER(Level96);
ENG_REGISTER(ObjLevel96);
