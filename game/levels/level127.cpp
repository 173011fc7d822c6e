// Level 127: a shot at the basket. Stop the swinging arrow in the green zone and the ball
// drops through the hoop.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/framework/swinging_marker.h"
#include "game/shell/main_ui.h"

class Level127 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level127)
    eng::Node* posLeftCheck = nullptr;   // "Checkleft"
    eng::Node* posRightCheck = nullptr;  // "Checkright"
    eng::Node* player = nullptr;
    eng::Node* ball = nullptr;    // "basketball", which plays the shot
    eng::Node* basket = nullptr;
    eng::Vec3 playerDefaultPos{0, 0, 0};  // local
    eng::Vec3 ballDefautPos{0, 0, 0};     // local
    eng::Vec3 basketDefaultPos{0, 0, 0};  // local
    float moveSpeed = 3;        // world units per second; the scene sets it
    float timeDelayToContinueMove = 0.1f;  // seconds the marker rests after a miss

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
        v.field("timeDelayToContinueMove", timeDelayToContinueMove);
    }

    // The marker starts where the scene put it.
    void onCreate() override {
        FindMarker();
        posLeftCheck = Get_Child_Obj::Get_Child(node(), "Checkleft");
        posRightCheck = Get_Child_Obj::Get_Child(node(), "Checkright");
        player = Get_Child_Obj::Get_Child(node(), "player");
        ball = Get_Child_Obj::Get_Child(node(), "basketball");
        basket = Get_Child_Obj::Get_Child(node(), "basket");
        if (player) playerDefaultPos = player->localPosition();
        if (ball) ballDefautPos = ball->localPosition();
        if (basket) basketDefaultPos = basket->localPosition();
    }

    void onUpdate() override { SwingMarker(moveSpeed); }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        MarkerToLeftEnd();
        if (player) player->setLocalPosition(playerDefaultPos);
        if (ball) {
            // A shot cut short by leaving would go on flying on the next visit.
            if (auto* anim = ball->get<eng::Animation>()) anim->stop();
            ball->setLocalPosition(ballDefautPos);
        }
        if (basket) basket->setLocalPosition(basketDefaultPos);
    }

    void CheckControllPos() {
        if (swinging_marker::InWindow(controlObj, posLeftCheck, posRightCheck)) {
            MoveControll = false;
            if (ball)
                if (auto* anim = ball->get<eng::Animation>()) anim->play("basketball");
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            return;
        }
        MoveControll = false;
        Mn_Corotine::DelayFunc(this, timeDelayToContinueMove, [this] { MoveControll = true; });
    }
};

class ObjLevel127 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel127)
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level127>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level127);
ENG_REGISTER(ObjLevel127);
