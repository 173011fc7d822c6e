// Level 19: his car is under a flock of birds. Shoo them all off in one stroke.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Measures one erasable node that holds the whole flock and reveals the finished car once enough
// of it is gone. CheckToWin leads to HandleWin, which swaps Birds for DoneCar after half a second,
// or to a failure mark and a restored flock. ResetLevel swaps them back, after a win as well as on
// disable.
class Level19 : public Level {
public:
    ENG_TYPE_NAME(Level19)
    eng::Node* Birds = nullptr;  // erasable
    eng::Node* DoneCar = nullptr;

    void onCreate() override {
        Birds = Get_Child_Obj::Get_Child(node(), "Birds");
        DoneCar = Get_Child_Obj::Get_Child(node(), "DoneCar");
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        // Since a failed check restores Birds, strokes of 50 and 45 percent do not add up to 95;
        // one stroke must pass the limit by itself.
        if (Mn_CheckTexture::CheckTexture_Removed(Birds, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(Birds);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Birds) Birds->setActive(false);
            if (DoneCar) DoneCar->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Birds);
        // After a win Birds is hidden as well as rubbed, so restoring the texture alone would
        // leave the flock out of sight.
        if (Birds) Birds->setActive(true);
        if (DoneCar) DoneCar->setActive(false);
    }
};

class ObjLevel19 : public LevelObject<Level19, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel19)
};

ENG_REGISTER(Level19);
ENG_REGISTER(ObjLevel19);
