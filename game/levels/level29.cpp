// Level 29: the car is frozen in behind a wall of ice; rub the ice away and it drives out.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Frees a hidden car once half the ice is rubbed off. CheckToWin measures ice and either restores
// it with a failure mark or calls HandleWin, whose delayed step shows the car and starts its move
// to posEnd. The car's start position is recorded at creation, and ResetLevel relies on it to put
// the car back and hide it again.
class Level29 : public Level {
public:
    ENG_TYPE_NAME(Level29)
    eng::Node* ice = nullptr;       // erasable
    eng::Node* Car = nullptr;       // hidden until won, then drives to posEnd
    eng::Node* OpenGate = nullptr;
    eng::Node* posEnd = nullptr;
    eng::Vec3 defaultPosCar{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("ice", ice);
        v.field("Car", Car);
        v.field("OpenGate", OpenGate);
        v.field("posEnd", posEnd);
    }

    void onCreate() override {
        // Car comes from reflect, not from a look-up, so it must already be set when this runs;
        // otherwise defaultPosCar stays at the origin. Recording here also comes before any win
        // can move the car.
        if (Car) defaultPosCar = Car->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Car) {
            // A won round leaves the car at posEnd or on its way there, so without this the next
            // drive would begin from that spot.
            Car->setLocalPosition(defaultPosCar);
            Car->setActive(false);
        }
        if (ice) ice->setActive(true);
        if (OpenGate) OpenGate->setActive(true);
        level_kit::Restore(ice);
    }

    void CheckToWin() {
        // A stroke that takes 30 percent of the ice fails and the wall is whole again, so a second
        // 30 does not reach the limit.
        if (Mn_CheckTexture::CheckTexture_Removed(ice, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(ice);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (OpenGate) OpenGate->setActive(true);
            if (!Car) return;
            Car->setActive(true);
            // The target is posEnd's world position to match MoveWorld, whereas defaultPosCar is
            // local; the two must not be mixed if the nodes have different parents.
            if (posEnd) scene().tweens.start(Car, eng::TweenKind::MoveWorld, posEnd->position(), 2.0f, this);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel29 : public LevelObject<Level29, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel29)
};

ENG_REGISTER(Level29);
ENG_REGISTER(ObjLevel29);
