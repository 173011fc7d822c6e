// Level 12: he waves with his right hand only. He faces us, so his left hand is on our right.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Tests how much of leftHand has been erased and swaps startHands for windHands when the test
// passes. A failed try gives a fail tick and restores both hands, so the next one starts from
// whole pictures. ResetLevel undoes the swap and restores the hands too.
class Level12 : public Level {
public:
    ENG_TYPE_NAME(Level12)
    eng::Node* leftHand = nullptr;   // erasable, the one tested
    eng::Node* rightHand = nullptr;  // erasable
    eng::Node* windHands = nullptr;  // waving, shown once won
    eng::Node* startHands = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        // rightHand is not consulted, so erasing it neither helps nor blocks a win.
        if (Mn_CheckTexture::CheckTexture_Removed(leftHand, 80)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(windHands);
        // Without restoring, a partial erase would carry over and several failed tries could add
        // up to a win.
        level_kit::Restore(leftHand);
        level_kit::Restore(rightHand);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(windHands);
        // The swap waits half a second, while the base HandleWin below is called straight away.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (windHands) windHands->setActive(true);
            if (startHands) startHands->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        if (windHands) windHands->setActive(false);
        if (startHands) startHands->setActive(true);
        // A win leaves leftHand erased, so without this a replay would start with the test already
        // met.
        level_kit::Restore(leftHand);
        level_kit::Restore(rightHand);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("leftHand", leftHand);
        v.field("rightHand", rightHand);
        v.field("windHands", windHands);
        v.field("startHands", startHands);
    }
};

class ObjLevel12 : public LevelObject<Level12, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel12)
};

ENG_REGISTER(Level12);
ENG_REGISTER(ObjLevel12);
