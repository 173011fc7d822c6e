// Level 88: a muddy blue car and a water tap. The car goes to the tap; the tap brought to
// the car runs but does not wash it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level88 : public Level {
public:
    ENG_TYPE_NAME(Level88)
    eng::Node* Water = nullptr;
    eng::Node* Mask = nullptr;
    eng::Node* BlueCar = nullptr;
    eng::Node* WaterTap = nullptr;
    eng::Node* oldBlue = nullptr;    // shown again at reset
    eng::Node* oldYellow = nullptr;  // shown again at reset
    float distanceCheckPos = 0.8f;   // world units between the tap and the car that still count
    eng::Vec3 posDefaultWaterTap{0, 0, 0}, posDefaultMask{0, 0, 0};  // local
    eng::Vec3 posDefaultBlueCar{0, 0, 0};                             // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("oldBlue", oldBlue);
        v.field("oldYellow", oldYellow);
        v.field("distanceCheckPos", distanceCheckPos);
    }

    void onCreate() override {
        Water = Get_Child_Obj::Get_Child(node(), "Water");
        Mask = Get_Child_Obj::Get_Child(node(), "Mask");
        BlueCar = Get_Child_Obj::Get_Child(node(), "BlueCar");
        WaterTap = Get_Child_Obj::Get_Child(node(), "WaterTap");
        if (WaterTap) posDefaultWaterTap = WaterTap->localPosition();
        if (Mask) posDefaultMask = Mask->localPosition();
        if (BlueCar) posDefaultBlueCar = BlueCar->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Mask) scene().tweens.killAll(Mask);
        if (WaterTap) scene().tweens.killAll(WaterTap);  // a send-back cut short by the reset
        if (Water) Water->setActive(false);
        if (WaterTap) WaterTap->setLocalPosition(posDefaultWaterTap);
        if (Mask) Mask->setLocalPosition(posDefaultMask);
        // The car too: left under the tap's art, a visit would find the tap in the way of it.
        if (BlueCar) BlueCar->setLocalPosition(posDefaultBlueCar);
        if (auto* drag = WaterTap ? WaterTap->get<CheckClick>() : nullptr) drag->canMove = true;
        if (oldBlue) oldBlue->setActive(true);
        if (oldYellow) oldYellow->setActive(true);
    }

    void CheckToWin(eng::Node* currentObj) {
        if (!WaterTap || !BlueCar) return;
        if (StaticFunction::GetDistanceByMagnitude(WaterTap, BlueCar) <= distanceCheckPos) {
            WaterTap->setLocalPosition(BlueCar->localPosition());
            if (Water) Water->setActive(true);
            if (auto* drag = WaterTap->get<CheckClick>()) drag->canMove = false;
            Mn_Corotine::DelayFunc(this, 0.5f, [this] {
                if (Mask) scene().tweens.start(Mask, eng::TweenKind::MoveWorldX, {0, 0, 0}, 2.0f, this);
            });
            if (currentObj && currentObj->name == BlueCar->name) HandleWin(currentObj);
            return;
        }
        const eng::Vec3 d = WaterTap->localPosition() - posDefaultWaterTap;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        scene().tweens.start(WaterTap, eng::TweenKind::MoveLocal, posDefaultWaterTap, 0.5f, this);
        level_kit::TickFail(WaterTap);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(BlueCar);
        Level::HandleWin(currentObj);
    }
};

class ObjLevel88 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel88)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name || !parentObj) return;
        if (auto* level = parentObj->get<Level88>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(Level88);
ENG_REGISTER(ObjLevel88);
