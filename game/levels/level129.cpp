// Level 129: the boss asks for a miracle; stop the swinging needle in the green window.
#include <cmath>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/swinging_marker.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level129 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level129)
    eng::Node* posLeftCheck = nullptr;   // "Checkleft": left edge of the window
    eng::Node* posRightCheck = nullptr;  // "Checkright"
    eng::Node* balloon = nullptr;
    eng::Node* boss = nullptr;
    eng::Node* employee = nullptr;
    float moveSpeed = 3;                 // world units per second
    eng::Vec3 bossDefaultPos{0, 0, 0};      // local
    eng::Vec3 employeeDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("moveSpeed", moveSpeed);
    }

    void onCreate() override {
        FindMarker();
        posLeftCheck = Get_Child_Obj::Get_Child(node(), "Checkleft");
        posRightCheck = Get_Child_Obj::Get_Child(node(), "Checkright");
        balloon = Get_Child_Obj::Get_Child(node(), "balloon");
        boss = Get_Child_Obj::Get_Child(node(), "boss");
        employee = Get_Child_Obj::Get_Child(node(), "employee");
        if (employee) employeeDefaultPos = employee->localPosition();
        if (boss) bossDefaultPos = boss->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void onUpdate() override { SwingMarker(moveSpeed); }

    // Deliberately skips the base reset; the needle's heading stays as it was.
    void ResetLevel() override {
        if (employee) employee->setLocalPosition(employeeDefaultPos);
        if (boss) boss->setLocalPosition(bossDefaultPos);
        if (balloon) balloon->setActive(true);
        if (employee) employee->setActive(true);
        MarkerToLeftEnd();
    }

    // Either stop completes the level: in the window the boss's demand goes away, anywhere
    // else on the dial the employee does.
    void CheckControllPos() {
        if (!controlObj || !posLeft || !posRight || !posLeftCheck || !posRightCheck) return;
        eng::Node* gone = nullptr;
        if (swinging_marker::InWindow(controlObj, posLeftCheck, posRightCheck))
            gone = balloon;
        else if (swinging_marker::InWindow(controlObj, posLeft, posRight))
            gone = employee;
        else
            return;
        MoveControll = false;
        Mn_Corotine::DelayFunc(this, 1.0f, [gone] {
            if (gone) gone->setActive(false);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }
};

// On the stop button; its level is the parent of its parent.
class ObjLevel129 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel129)

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level129>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level129);
ENG_REGISTER(ObjLevel129);
