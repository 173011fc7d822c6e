// Level 9v2: shave the cactus so the balloon can hug it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Checks whether the spines have been erased and, on a win, replaces the cactus and the balloon
// with the single CactusWin node. CheckToWin reads only the spines; a miss restores them, so each
// try starts from a full set. HandleWin and ResetLevel set the same three nodes to opposite states
// and must be changed together.
class Level9v2 : public Level {
public:
    ENG_TYPE_NAME(Level9v2)
    eng::Node* Cactus = nullptr;
    eng::Node* CactusSpines = nullptr;
    eng::Node* CactusWin = nullptr;
    eng::Node* Baloon = nullptr;

    void onCreate() override {
        // The nodes are found by name instead of being reflected as fields, so renaming one in the
        // scene means renaming it here.
        Cactus = Get_Child_Obj::Get_Child(node(), "Cactus");
        CactusSpines = Get_Child_Obj::Get_Child(node(), "CactusSpines");
        CactusWin = Get_Child_Obj::Get_Child(node(), "CactusWin");
        Baloon = Get_Child_Obj::Get_Child(node(), "Baloon");
    }
    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(CactusSpines, 70)) {
            HandleWin(nullptr);
            return;
        }
        // The ticks go on the cactus, while the erasing is measured and undone on the separate
        // spines node.
        level_kit::TickFail(Cactus);
        level_kit::Restore(CactusSpines);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Cactus);
        // The swap waits half a second because the win tick is shown on the cactus, which this
        // hides.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (CactusWin) CactusWin->setActive(true);
            if (Cactus) Cactus->setActive(false);
            if (Baloon) Baloon->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        level_kit::Restore(CactusSpines);
        if (CactusWin) CactusWin->setActive(false);
        if (Cactus) Cactus->setActive(true);
        if (Baloon) Baloon->setActive(true);
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }
};

class ObjLevel9v2 : public LevelObject<Level9v2, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel9v2)
};

ENG_REGISTER(Level9v2);
ENG_REGISTER(ObjLevel9v2);
