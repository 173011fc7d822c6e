// Level 130: the man jumps the gap only when the power needle is stopped in the green window.
#include "engine/core/anim.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/swinging_marker.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level130 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level130)
    eng::Node* posCheckLeft = nullptr;   // "Checkleft": left edge of the window
    eng::Node* posCheckRight = nullptr;  // "Checkright"
    eng::Node* men = nullptr;
    float moveSpeed = 3;                 // world units per second
    eng::Vec3 menDefaultPos{0, 0, 0};    // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
    }

    void onCreate() override {
        FindMarker();
        posCheckLeft = Get_Child_Obj::Get_Child(node(), "Checkleft");
        posCheckRight = Get_Child_Obj::Get_Child(node(), "Checkright");
        men = Get_Child_Obj::Get_Child(node(), "men");
        if (men) menDefaultPos = men->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void onUpdate() override { SwingMarker(moveSpeed); }

    // Deliberately skips the base reset; the needle's heading stays as it was.
    void ResetLevel() override {
        if (men) {
            // A jump cut short by leaving would go on moving him on the next visit.
            if (auto* anim = men->get<eng::Animation>()) anim->stop();
            men->setLocalPosition(menDefaultPos);
        }
        MarkerToLeftEnd();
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
