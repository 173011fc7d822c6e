// Level 125: a fish nibbles at the line; stop the swinging arrow in the green zone to strike.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/framework/swinging_marker.h"
#include "game/shell/main_ui.h"

// Swings a marker each frame and judges where it stands when a release on ObjLevel125 calls
// CheckControllPos. Inside the window the marker halts, fishingperson starts to turn and the main
// UI is told to go on, without passing through HandleWin. Outside it the marker only pauses.
// MoveControll is the flag both outcomes use to hold the marker.
class Level125 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level125)
    eng::Node* checkLeft = nullptr;   // "Checkleft"
    eng::Node* checkRight = nullptr;  // "Checkright"
    eng::Node* fishingperson = nullptr;  // "fishingPerson"
    eng::Vec3 posFishingPerson{0, 0, 0};  // local
    float speedMove = 3;                 // world units per second
    float timeDelayContinueMove = 0.1f;  // seconds the marker rests after a miss

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("speedMove", speedMove);
        v.field("timeDelayContinueMove", timeDelayContinueMove);
    }

    void onCreate() override {
        FindMarker();
        checkLeft = Get_Child_Obj::Get_Child(node(), "Checkleft");
        checkRight = Get_Child_Obj::Get_Child(node(), "Checkright");
        fishingperson = Get_Child_Obj::Get_Child(node(), "fishingPerson");
        if (fishingperson) posFishingPerson = fishingperson->localPosition();
        MarkerToLeftEnd();
    }

    void onUpdate() override { SwingMarker(speedMove); }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        MarkerToLeftEnd();
        if (fishingperson) {
            fishingperson->setLocalPosition(posFishingPerson);
            // Undoes the turn made by a strike. The angle goes back to a fixed 0, while the
            // position goes back to the one recorded in onCreate.
            fishingperson->setLocalRotation(0);
        }
    }

    void CheckControllPos() {
        if (swinging_marker::InWindow(controlObj, checkLeft, checkRight)) {
            MoveControll = false;
            // The first component carries the angle, so this turns to -30 degrees over one second.
            // The UI call below does not wait for the turn to end.
            if (fishingperson) scene().tweens.start(fishingperson, eng::TweenKind::RotateLocal, {-30, 0, 0}, 1.0f, this);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            return;
        }
        MoveControll = false;
        // The marker's position is left alone, so after the rest (0.1 s by default) it goes on
        // from where it stopped and not from the left end.
        Mn_Corotine::DelayFunc(this, timeDelayContinueMove, [this] { MoveControll = true; });
    }

    // The strike itself is the win.
    void HandleWin(eng::Node* /*currentObj*/) override {}
};

class ObjLevel125 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel125)
    void HandleEndClick(eng::Node* currentObj) override {
        // Nodes are matched by name, so a release on nothing or on a node with another name is
        // ignored.
        if (!currentObj || currentObj->name != node()->name) return;
        // The level is expected two nodes up, on the parent's parent; if either ancestor or the
        // Level125 is absent, the release does nothing.
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level125>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level125);
ENG_REGISTER(ObjLevel125);
