// Level 116: press NEXT on the screen. The screen is not a touch screen: move the mouse so
// the cursor lands on the button, then click the mouse.
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Steps its node towards `targetToChase` + `vtTg` (local positions, same parent) until it
// is within `maxDistanceTarget`. Its level runs the steps.
class PlayerChase : public eng::Behaviour {
public:
    ENG_TYPE_NAME(PlayerChase)
    eng::Node* targetToChase = nullptr;
    float speed = 2;                  // world units per second
    float maxDistanceTarget = 0;      // world units
    eng::Vec3 vtTg{0, 0, 0};          // offset from the target where it stops

    void reflect(eng::FieldVisitor& v) override {
        v.field("targetToChase", targetToChase);
        v.field("speed", speed);
        v.field("maxDistanceTarget", maxDistanceTarget);
        v.field("vtTg", vtTg);
    }

    void PlayerMovement() {
        if (!targetToChase) return;
        eng::Vec3 dir = targetToChase->localPosition() - (node()->localPosition() - vtTg);
        const float d = dir.length();
        dir = d > 1e-5f ? dir * (1 / d) : eng::Vec3{0, 0, 0};
        if (d <= maxDistanceTarget) return;
        // In the node's own axes: turned by its rotation, not scaled.
        const eng::Vec3 step = dir * (speed * scene().time.deltaTime);
        const float a = node()->rotation() * eng::kDegToRad;
        const float c = std::cos(a), s = std::sin(a);
        node()->setPosition(node()->position() + eng::Vec3{step.x * c - step.y * s, step.x * s + step.y * c, step.z});
    }
};

class Level116 : public Level {
public:
    ENG_TYPE_NAME(Level116)
    eng::Node* Mouse = nullptr;        // the computer mouse the player drags
    eng::Node* ConTro = nullptr;       // the cursor on the screen
    eng::Node* NextButton = nullptr;   // the button on the screen
    eng::Node* PointMouse = nullptr;   // the click, offered once the cursor is on the button
    PlayerChase* plCh = nullptr;       // moves the cursor after the mouse
    float disCheck = 0.5f;             // world units between cursor and button that still count
    eng::Vec3 PointMousePos{0, 0, 0}, mouseDefaultPos{0, 0, 0}, ControDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Mouse", Mouse);
        v.field("ConTro", ConTro);
        v.field("NextButton", NextButton);
        v.field("PointMouse", PointMouse);
        v.field("plCh", plCh);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (PointMouse) PointMousePos = PointMouse->localPosition();
        if (Mouse) mouseDefaultPos = Mouse->localPosition();
        if (ConTro) ControDefaultPos = ConTro->localPosition();
    }

    void onUpdate() override {
        ShowMousePoint();
        if (!Mouse || !plCh) return;
        if ((mouseDefaultPos - Mouse->localPosition()).length() >= 0.3f) plCh->PlayerMovement();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (PointMouse) {
            PointMouse->setActive(false);
            PointMouse->setLocalPosition(PointMousePos);
        }
        if (Mouse) Mouse->setLocalPosition(mouseDefaultPos);
        if (ConTro) {
            ConTro->setLocalPosition(ControDefaultPos);
            scene().tweens.killAll(ConTro);
        }
    }

    void CheckToWin(eng::Node* currentObj) {
        if (PointMouse && ConTro && NextButton)
            PointMouse->setActive(StaticFunction::GetDistanceByMagnitude(ConTro, NextButton) <= disCheck);
        if (currentObj && currentObj->name == "PointMouse") HandleWin(currentObj);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(PointMouse);
        Level::HandleWin(currentObj);
    }
};

class ObjLevel116 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel116)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name || !parentObj) return;
        if (auto* level = parentObj->get<Level116>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(PlayerChase);
ENG_REGISTER(Level116);
ENG_REGISTER(ObjLevel116);
