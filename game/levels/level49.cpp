// Level 49: bedtime, but the sun still shines into his room. Rub the sun away and night falls.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Turns day into night once enough of Sun is rubbed off. ObjLevel49 passes each release it handles
// to CheckToWin on the Level49 its parent carries, and a miss there brings the whole sun back. A
// win shows the tick and, half a second later, exchanges the day nodes for the night ones.
// ResetLevel, also run on disable, restores the day for the next attempt.
class Level49 : public Level {
public:
    ENG_TYPE_NAME(Level49)
    eng::Node* Sun = nullptr;       // erasable
    eng::Node* Moon = nullptr;
    eng::Node* DarkSky = nullptr;   // night, shown once won
    eng::Node* LightSky = nullptr;  // day
    eng::Node* posTick = nullptr;   // where both signs show

    void onCreate() override { Level::onCreate(); }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Sun) Sun->setActive(true);
        if (Moon) Moon->setActive(false);
        if (DarkSky) DarkSky->setActive(false);
        if (LightSky) LightSky->setActive(true);
        // The win hides the Sun node while strokes rub its sprite, so a reset has to undo both:
        // setActive above for the first, Restore here for the second.
        level_kit::Restore(Sun);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Sun, 70)) {
            HandleWin(nullptr);
            return;
        }
        // The fail sign uses the same spot as the win tick, and restoring Sun means the next
        // stroke starts from a full sun.
        level_kit::TickFail(posTick);
        level_kit::Restore(Sun);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        // All four nodes change in one callback, so day and night are not left mixed between
        // steps; null ones are skipped.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Moon) Moon->setActive(true);
            if (LightSky) LightSky->setActive(false);
            if (Sun) Sun->setActive(false);
            if (DarkSky) DarkSky->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Sun", Sun);
        v.field("Moon", Moon);
        v.field("DarkSky", DarkSky);
        v.field("LightSky", LightSky);
        v.field("posTick", posTick);
    }
};

class ObjLevel49 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel49)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        // Nothing happens when the parent has no Level49.
        if (auto* level = objParent->get<Level49>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level49);
ENG_REGISTER(ObjLevel49);
