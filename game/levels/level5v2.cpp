// Level 5v2: the cat's fish is under the water; rub the water away to find it.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Runs a rub-away level where each check either wins or refills the water, so progress never
// carries over. The win marks the fish at once and clears the water later, while disabling the
// level restores it for the next visit.
class Level5v2 : public Level {
public:
    ENG_TYPE_NAME(Level5v2)
    eng::Node* waterTop = nullptr;  // erasable
    eng::Node* fish = nullptr;

    void onCreate() override {
        Level::onCreate();
        waterTop = Get_Child_Obj::Get_Child(node(), "waterTop");
        fish = Get_Child_Obj::Get_Child(node(), "Fish");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        restoreWater();
        Level::ResetLevel();
    }

    void CheckToWin() {
        // The mark is 60: a rub that falls short shows the fail tick and starts again from full
        // water.
        if (Mn_CheckTexture::CheckTexture_Removed(waterTop, 60)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        restoreWater();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(fish);
        // Owned by the level, so the late clear can't empty the water after the level has been
        // left.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            level_kit::Clear(waterTop);
        });
        Level::HandleWin(currentObj);
    }

private:
    void restoreWater() {
        level_kit::Restore(waterTop);
    }
};

// Adds no release handling of its own; that comes from the base, set up with this level's type.
class ObjLevel5v2 : public LevelObject<Level5v2, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel5v2)
};

ENG_REGISTER(Level5v2);
ENG_REGISTER(ObjLevel5v2);
