// Hard level 51: too bright to sleep; the sun can be dragged right off the screen.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel51 : public Level {
public:
    ENG_TYPE_NAME(HardLevel51)
    eng::Node* Day = nullptr;
    eng::Node* night = nullptr;
    eng::Node* Sun = nullptr;
    eng::Node* sleepOwl = nullptr;  // no rule reads it
    float halfWidth = 0;            // half the visible width, world units; worked out at each check
    eng::Vec3 sunDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Day", Day);
        v.field("night", night);
        v.field("Sun", Sun);
        v.field("sleepOwl", sleepOwl);
    }

    void onCreate() override {
        if (Sun) sunDefaultPos = Sun->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        // A sun still on its way back would otherwise finish the trip after the reset.
        if (Sun) {
            scene().tweens.killAll(Sun);
            Sun->setLocalPosition(sunDefaultPos);
        }
        if (Day) Day->setActive(true);
        if (night) night->setActive(false);
    }

    void CheckToWin(eng::Node* curObj, eng::Vec3 defaultPos) {
        if (!curObj || !Sun) return;
        const eng::Camera& cam = scene().camera;
        halfWidth = cam.aspect() * cam.orthographicSize;
        // World units against pixels, as the rule has it: the sun must be a few pixels out.
        const float x = cam.worldToScreen(Sun->position()).x;
        if (x > halfWidth + cam.screenSize.x || x < -halfWidth) {
            HandleWin(nullptr);
            return;
        }
        const eng::Vec3 d = curObj->localPosition() - defaultPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
        level_kit::TickFail(curObj);
        scene().tweens.start(curObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Day) Day->setActive(false);
            if (night) night->setActive(true);
        });
        Level::HandleWin(currentObj);
    }
};

// On the sun.
class ObjHardLevel51 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel51)
    eng::Node* parent = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        GetTransformParent(parent);
        defaultPos = node()->localPosition();
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parent || !currentObj) return;
        if (auto* level = parent->get<HardLevel51>()) level->CheckToWin(node(), defaultPos);
    }
};

ENG_REGISTER(HardLevel51);
ENG_REGISTER(ObjHardLevel51);
