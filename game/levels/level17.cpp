// Level 17: under the thick make-up is her own face. A short stroke just puts the paint back.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Plays a reveal with two nodes found by name, the paint on top and the face below. CheckToWin
// measures the paint; success swaps the two nodes half a second later through HandleWin, while
// failure only repaints. ResetLevel returns to the state onCreate sets up, with the face hidden.
class Level17 : public Level {
public:
    ENG_TYPE_NAME(Level17)
    eng::Node* MakeUp = nullptr;  // erasable
    eng::Node* Origirl = nullptr;

    void onCreate() override {
        Level::onCreate();
        MakeUp = Get_Child_Obj::Get_Child(node(), "MakeUp");
        Origirl = Get_Child_Obj::Get_Child(node(), "OriGirl");
        // The face has to start hidden even if the scene leaves it active, because onCreate does
        // not go through ResetLevel.
        if (Origirl) Origirl->setActive(false);
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // No wrong-answer sign here, only the restore.
    void CheckToWin() {
        // Two strokes of 60 percent each both fail, since the first is repainted before the second
        // begins.
        if (Mn_CheckTexture::CheckTexture_Removed(MakeUp, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(MakeUp);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (MakeUp) MakeUp->setActive(false);
            if (Origirl) Origirl->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(MakeUp);
        // HandleWin hides the rubbed paint without repairing it, so a replay needs both the
        // texture restore and this reactivation.
        if (MakeUp) MakeUp->setActive(true);
        if (Origirl) Origirl->setActive(false);
    }
};

class ObjLevel17 : public LevelObject<Level17, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel17)
};

ENG_REGISTER(Level17);
ENG_REGISTER(ObjLevel17);
