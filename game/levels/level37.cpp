// Level 37: he sleeps on because his sleep mask keeps the morning out; rub the mask off.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Shows wakeUp in place of the six sleeping-scene nodes once blindFold has been rubbed away far
// enough. CheckToWin looks at blindFold alone and otherwise refills the masks through
// RestoreSprites. HandleWin and ResetLevel switch the same seven nodes in opposite directions, and
// disabling the level triggers the reset.
class Level37 : public Level {
public:
    ENG_TYPE_NAME(Level37)
    eng::Node* blindFold = nullptr;  // erasable, like the next three
    eng::Node* zZZ = nullptr;
    eng::Node* nuocMui = nullptr;
    eng::Node* chan = nullptr;
    eng::Node* wakeUp = nullptr;
    eng::Node* sleep = nullptr;
    eng::Node* bed = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        RestoreSprites();
        SetActive(wakeUp, false);
        // The same six nodes that HandleWin hides; a node added to one list must go in the other,
        // or it stays hidden on the next visit.
        for (eng::Node* n : {blindFold, sleep, chan, bed, nuocMui, zZZ}) SetActive(n, true);
    }

    // No cross: whatever was rubbed simply comes back.
    void CheckToWin() {
        // Rubbing zZZ, nuocMui or chan does not help: with blindFold intact, the check fails and
        // all four masks are refilled.
        if (Mn_CheckTexture::CheckTexture_Removed(blindFold, 85)) {
            HandleWin(nullptr);
            return;
        }
        RestoreSprites();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            SetActive(wakeUp, true);
            for (eng::Node* n : {blindFold, sleep, chan, bed, nuocMui, zZZ}) SetActive(n, false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("blindFold", blindFold);
        v.field("zZZ", zZZ);
        v.field("nuocMui", nuocMui);
        v.field("chan", chan);
        v.field("wakeUp", wakeUp);
        v.field("sleep", sleep);
        v.field("bed", bed);
    }

private:
    void RestoreSprites() {
        // Just the four erasable nodes; sleep and bed are only ever switched on and off. A node
        // without a mask is skipped.
        for (eng::Node* n : {blindFold, zZZ, nuocMui, chan})
            if (auto* m = level_kit::MaskOf(n)) m->ResetTexture();
    }
    static void SetActive(eng::Node* n, bool on) {
        if (n) n->setActive(on);
    }
};

class ObjLevel37 : public LevelObject<Level37, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel37)
};

ENG_REGISTER(Level37);
ENG_REGISTER(ObjLevel37);
