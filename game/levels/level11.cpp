// Level 11: make him cry. Only the onion does that: rub it away in one stroke.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Three nodes can be rubbed, but the outcome hangs on onion alone, tested against 90. A miss
// restores all three, while a win trades normalPerson and table for cryPerson after half a second.
// ResetLevel, also run on disable, reverses that trade.
class Level11 : public Level {
public:
    ENG_TYPE_NAME(Level11)
    eng::Node* onion = nullptr;         // erasable, the one tested
    eng::Node* table = nullptr;         // erasable
    eng::Node* normalPerson = nullptr;  // erasable
    eng::Node* cryPerson = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(onion, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(cryPerson);
        RestoreAll();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(cryPerson);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (normalPerson) normalPerson->setActive(false);
            if (table) table->setActive(false);
            if (cryPerson) cryPerson->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    // The win does not switch onion off, so there is nothing to switch back on here; restoring it
    // is enough.
    void ResetLevel() override {
        Level::ResetLevel();
        RestoreAll();
        if (cryPerson) cryPerson->setActive(false);
        if (table) table->setActive(true);
        if (normalPerson) normalPerson->setActive(true);
    }

    // Nothing here looks nodes up by child name: they arrive through these fields, and one left
    // null is skipped by the checks before setActive.
    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("onion", onion);
        v.field("table", table);
        v.field("normalPerson", normalPerson);
        v.field("cryPerson", cryPerson);
    }

private:
    // Table and person come back too, so strokes spent on the wrong thing do not carry over into
    // the next try.
    void RestoreAll() {
        level_kit::Restore(table);
        level_kit::Restore(normalPerson);
        level_kit::Restore(onion);
    }
};

class ObjLevel11 : public LevelObject<Level11, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel11)
};

ENG_REGISTER(Level11);
ENG_REGISTER(ObjLevel11);
