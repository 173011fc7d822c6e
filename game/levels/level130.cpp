// Level 130: the man jumps the gap only when the power needle is stopped in the green window.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/swinging_marker.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level130 : public Level {
public:
    ENG_TYPE_NAME(Level130)
    eng::Node* posLeft = nullptr;        // "Posleft": left end of the needle's path
    eng::Node* posRight = nullptr;       // "Posright"
    eng::Node* posCheckLeft = nullptr;   // "Checkleft": left edge of the window
    eng::Node* posCheckRight = nullptr;  // "Checkright"
    eng::Node* controlObj = nullptr;     // "controll": the needle
    eng::Node* men = nullptr;
    float moveSpeed = 3;                 // world units per second
    bool MoveControll = false;
    bool toLeft = false;
    eng::Vec3 menDefaultPos{0, 0, 0};    // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
    }

    void onCreate() override {
        posLeft = Get_Child_Obj::Get_Child(node(), "Posleft");
        posRight = Get_Child_Obj::Get_Child(node(), "Posright");
        posCheckLeft = Get_Child_Obj::Get_Child(node(), "Checkleft");
        posCheckRight = Get_Child_Obj::Get_Child(node(), "Checkright");
        controlObj = Get_Child_Obj::Get_Child(node(), "controll");
        men = Get_Child_Obj::Get_Child(node(), "men");
        if (men) menDefaultPos = men->localPosition();
    }

    void onEnable() override {
        Level::onEnable();
        MoveControll = true;
    }
    void onDisable() override { ResetLevel(); }

    void onUpdate() override {
        if (MoveControll)
            swinging_marker::Swing(controlObj, posLeft, posRight, toLeft, moveSpeed * scene().time.deltaTime);
    }

    // Deliberately skips the base reset; the needle's heading stays as it was.
    void ResetLevel() override {
        if (men) {
            // A jump cut short by leaving would go on moving him on the next visit.
            if (auto* anim = men->get<eng::Animation>()) anim->stop();
            men->setLocalPosition(menDefaultPos);
        }
        if (controlObj && posLeft) controlObj->setLocalPosition(posLeft->localPosition());
    }

    // Outside the window nothing happens: the needle swings on for another try.
    void CheckControlPos() {
        if (!controlObj || !posCheckLeft || !posCheckRight) return;
        if (!swinging_marker::InWindow(controlObj, posCheckLeft, posCheckRight)) return;
        MoveControll = false;
        if (men)
            if (auto* anim = men->get<eng::Animation>()) anim->play("men");
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

// On the stop button; its level is the parent of its parent.
class ObjLevel130 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel130)

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level130>() : nullptr) level->CheckControlPos();
    }
};

ENG_REGISTER(Level130);
ENG_REGISTER(ObjLevel130);
