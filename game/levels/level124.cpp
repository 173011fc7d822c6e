// Level 124: the thief runs off; stop the swinging arrow in the green zone and the
// policeman lunges after him.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/framework/swinging_marker.h"
#include "game/shell/main_ui.h"

class Level124 : public SwingingMarkerLevel {
public:
    ENG_TYPE_NAME(Level124)
    eng::Node* checkLeft = nullptr;   // "Checkleft": the window the marker must stop in
    eng::Node* checkRight = nullptr;  // "Checkright"
    eng::Node* thief = nullptr;
    eng::Node* person = nullptr;
    eng::Vec3 posDefaultPerson{0, 0, 0};  // local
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
        thief = Get_Child_Obj::Get_Child(node(), "thief");
        person = Get_Child_Obj::Get_Child(node(), "person");
        if (person) posDefaultPerson = person->localPosition();
        MarkerToLeftEnd();
    }

    void onUpdate() override { SwingMarker(speedMove); }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        MarkerToLeftEnd();
        if (person) person->setLocalPosition(posDefaultPerson);
    }

    void CheckControllPos() {
        if (swinging_marker::InWindow(controlObj, checkLeft, checkRight)) {
            MoveControll = false;
            if (person && thief) {
                const eng::Vec3 from = person->position();
                const eng::Vec3 to = from + (thief->position() - from) * 0.8f;
                scene().tweens.start(person, eng::TweenKind::MoveWorld, to, 1.0f, this);
            }
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            return;
        }
        // A miss: the marker rests a moment, then swings on the way it was going.
        MoveControll = false;
        Mn_Corotine::DelayFunc(this, timeDelayContinueMove, [this] { MoveControll = true; });
    }

    // The lunge itself is the win.
    void HandleWin(eng::Node* /*currentObj*/) override {}
};

class ObjLevel124 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel124)
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        eng::Node* up = node()->parent() ? node()->parent()->parent() : nullptr;
        if (auto* level = up ? up->get<Level124>() : nullptr) level->CheckControllPos();
    }
};

ENG_REGISTER(Level124);
ENG_REGISTER(ObjLevel124);
