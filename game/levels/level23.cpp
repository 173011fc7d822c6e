// Level 23: a lamp with no switch; pull the power and the light goes out.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Switches a lamp between a lit and an unlit node, depending on how much of the plug one stroke
// removes. CheckToWin looks only at power: success goes to HandleWin, which swaps the light nodes
// after a short delay, and failure repairs both erasable textures. ResetLevel lights the lamp
// again and also runs on disable.
class Level23 : public Level {
public:
    ENG_TYPE_NAME(Level23)
    eng::Node* power = nullptr;  // the plug in the wall, erasable
    eng::Node* lamp = nullptr;   // erasable; rubbing it is a wrong attempt
    eng::Node* lightOn = nullptr;
    eng::Node* lightOff = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // A win never deactivates power or lamp, so restoring their textures is enough here; only the
    // two light nodes need their active flags set.
    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(power);
        level_kit::Restore(lamp);
        if (lightOn) lightOn->setActive(true);
        if (lightOff) lightOff->setActive(false);
    }

    void CheckToWin() {
        // Rubbing 50 percent of the plug fails and gives it back whole, and a fully rubbed lamp
        // fails too if the plug is left.
        if (Mn_CheckTexture::CheckTexture_Removed(power, 70)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(power);
        level_kit::Restore(lamp);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.2f, [this] {
            if (lightOff) lightOff->setActive(true);
            if (lightOn) lightOn->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    // These keys tie the scene data to the members. With no look-up by name in this class,
    // renaming a key here without the scene would cut that tie.
    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("power", power);
        v.field("lamp", lamp);
        v.field("lightOn", lightOn);
        v.field("lightOff", lightOff);
    }
};

class ObjLevel23 : public LevelObject<Level23, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel23)
};

ENG_REGISTER(Level23);
ENG_REGISTER(ObjLevel23);
