// Level 97: Snow White is hungry, and only the fruit of her own story will do.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

// Judges a dropped fruit and either finishes the level or sends the fruit home. A draggable's
// ObjLevel97 records its own start position and, when its node is released, passes both to
// CheckToWin on the level above it. A win goes on to HandleWin, which clears the table and opens
// the level-complete dialog in two timed steps. Start positions have to be taken in onCreate,
// before anything is dragged, because ResetLevel puts the fruit back there whenever the level is
// disabled.
class Level97 : public Level {
public:
    ENG_TYPE_NAME(Level97)
    eng::Node* table = nullptr;
    eng::Node* snowWhitePrincess = nullptr;
    eng::Node* apple = nullptr;
    eng::Node* orange = nullptr;
    float disCheck = 0.4f;  // world units: the apple must land at least this far from her
    eng::Vec3 orangeDefaultPos{0, 0, 0};  // local
    eng::Vec3 appleDefaultPos{0, 0, 0};   // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("table", table);
        v.field("snowWhitePrincess", snowWhitePrincess);
        v.field("apple", apple);
        v.field("orange", orange);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        Level::onCreate();
        if (orange) orangeDefaultPos = orange->localPosition();
        if (apple) appleDefaultPos = apple->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // Without the base reset: this level never runs the base win either.
    void ResetLevel() override {
        if (orange) {
            orange->setLocalPosition(orangeDefaultPos);
            orange->setActive(true);
        }
        if (apple) apple->setLocalPosition(appleDefaultPos);
        if (table) table->setActive(true);
    }

    void CheckToWin(eng::Node* currentObj, eng::Vec3 posDefault) {
        if (!currentObj || !apple || !snowWhitePrincess) return;
        // The distance is measured from the apple field, whichever node was released; the name
        // test is what makes a released orange fail wherever the apple lies. The scene node must
        // be named exactly "apple".
        if (StaticFunction::GetDistanceByMagnitude(apple, snowWhitePrincess) >= disCheck && currentObj->name == "apple") {
            level_kit::TickWin(snowWhitePrincess);
            // Local coordinates are copied as they are, so the apple lands on her only if both
            // nodes share the same parent space.
            currentObj->setLocalPosition(snowWhitePrincess->localPosition());
            HandleWin(currentObj);
            return;
        }
        level_kit::TickFail(currentObj);
        scene().tweens.start(currentObj, eng::TweenKind::MoveLocal, posDefault, 1.0f, this);
    }

    // She takes the apple; the table is cleared, then the level-complete dialog.
    void HandleWin(eng::Node* /*currentObj*/) override {
        // The second delay starts inside the first, so the dialog opens 0.5 + 1.8 = 2.3 seconds
        // after the win.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (orange) orange->setActive(false);
            if (table) table->setActive(false);
            Mn_Corotine::DelayFunc(this, 1.8f, [] {
                if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            });
        });
    }
};

class ObjLevel97 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel97)
    eng::Node* parentObj = nullptr;
    eng::Vec3 posDefault{0, 0, 0};  // own, local

    void onCreate() override {
        posDefault = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        // Nodes are matched by name, so draggables in this level need distinct names for a release
        // to count for one of them.
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level97>()) level->CheckToWin(currentObj, posDefault);
    }
};

ENG_REGISTER(Level97);
ENG_REGISTER(ObjLevel97);
