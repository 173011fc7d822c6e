// Hard level 29: the car has lost a wheel; draw one and it drives off.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class HardLevel29 : public Level {
public:
    ENG_TYPE_NAME(HardLevel29)
    eng::Node* finishCar = nullptr;   // the car on all its wheels, shown once won
    eng::Node* startCar = nullptr;    // the car with its wheel missing
    eng::Node* drawCircle = nullptr;  // the painting sprite where the wheel goes
    eng::Node* endPos = nullptr;      // where the mended car drives to
    eng::Vec3 pos{0, 0, 0};           // of `finishCar`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("finishCar", finishCar);
        v.field("startCar", startCar);
        v.field("drawCircle", drawCircle);
        v.field("endPos", endPos);
    }

    void onCreate() override {
        if (finishCar) pos = finishCar->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (drawCircle) drawCircle->setActive(true);
        if (finishCar) finishCar->setActive(false);
        if (startCar) startCar->setActive(true);
        ClearDrawing();
        if (startCar) startCar->setLocalPosition(pos);
        // The mended car also goes back to the kerb, so a second visit drives off again
        // instead of showing the car already gone.
        if (finishCar) {
            scene().tweens.killAll(finishCar);
            finishCar->setLocalPosition(pos);
        }
    }

    void CheckToWin() {
        auto* mask = level_kit::MaskOf(drawCircle);
        if (mask && mask->HavePixelColor()) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(drawCircle);
        ClearDrawing();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(drawCircle);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (drawCircle) drawCircle->setActive(false);
            if (startCar) startCar->setActive(false);
            if (!finishCar) return;
            finishCar->setActive(true);
            if (endPos) scene().tweens.start(finishCar, eng::TweenKind::MoveWorld, endPos->position(), 1.5f, this);
        });
        Level::HandleWin(currentObj);
    }

private:
    void ClearDrawing() {
        if (auto* mask = level_kit::MaskOf(drawCircle)) mask->MakeOverMaskTexture();
    }
};

// On the painting sprite; only a release of a press on it asks.
class ObjHardLevel29 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjHardLevel29)
    eng::Node* objParent = nullptr;
    eng::Vec3 defaultPos{0, 0, 0};  // local

    void onCreate() override {
        GetTransformParent(objParent);
        defaultPos = node()->localPosition();
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent->get<HardLevel29>()) level->CheckToWin();
    }
};

ENG_REGISTER(HardLevel29);
ENG_REGISTER(ObjHardLevel29);
