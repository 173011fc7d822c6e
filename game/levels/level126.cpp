// Level 126: a penalty kick. Stop the swinging arrow in the green zone and the ball goes in;
// stop it anywhere else and the kid still kicks, wide of the goal.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/framework/swinging_marker.h"
#include "game/shell/main_ui.h"

class Level126 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level126)
    eng::Node* checkLeft = nullptr;   // "Checkleft"
    eng::Node* checkRight = nullptr;  // "Checkright"
    eng::Node* kid = nullptr;
    eng::Node* ball = nullptr;
    eng::Node* goal = nullptr;
    eng::Node* outsidePos = nullptr;  // "outside_pos": where a wide kick lands
    float kidEndValue = 0;            // degrees the kid leans into the kick (world Z)
    eng::Vec3 kidDefaultPos{0, 0, 0};   // local
    eng::Vec3 ballDefaultPos{0, 0, 0};  // local
    float moveSpeed = 2;        // world units per second

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
        v.field("kidEndValue", kidEndValue);
    }

    void onCreate() override {
        FindMarker();
        checkLeft = Get_Child_Obj::Get_Child(node(), "Checkleft");
        checkRight = Get_Child_Obj::Get_Child(node(), "Checkright");
        kid = Get_Child_Obj::Get_Child(node(), "kid");
        ball = Get_Child_Obj::Get_Child(node(), "ball");
        goal = Get_Child_Obj::Get_Child(node(), "goal");
        outsidePos = Get_Child_Obj::Get_Child(node(), "outside_pos");
        if (kid) kidDefaultPos = kid->localPosition();
        if (ball) ballDefaultPos = ball->localPosition();
        MarkerToLeftEnd();
    }

    void onUpdate() override { SwingMarker(moveSpeed); }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        MarkerToLeftEnd();
        if (kid) {
            kid->setLocalRotation(0);
            kid->setLocalPosition(kidDefaultPos);
        }
        if (ball) ball->setLocalPosition(ballDefaultPos);
    }

    void CheckControllPos() {
        if (swinging_marker::InWindow(controlObj, checkLeft, checkRight)) {
            MoveControll = false;
            Kick(goal);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            return;
        }
        if (!controlObj || !posLeft || !posRight) return;
        if (!swinging_marker::Between(controlObj->position().x, posLeft->position().x, posRight->position().x)) return;
        // A wide kick is still a kick: the level completes all the same.
        MoveControll = false;
        Kick(outsidePos);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }

private:
    void Kick(eng::Node* to) {
        auto& tweens = scene().tweens;
        if (kid) tweens.start(kid, eng::TweenKind::RotateWorld, {kidEndValue, 0, 0}, 0.1f, this);
        if (ball && to) tweens.start(ball, eng::TweenKind::MoveLocal, to->localPosition(), 1.0f, this);
    }
};

class ObjLevel126 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel126)
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level126>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level126);
ENG_REGISTER(ObjLevel126);
