// Level 14: the windmill stands still because a wall keeps the wind off it. Only the wall counts.
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// A pointer-driven erasing puzzle: CheckToWin judges one entry of allObjects, and either hands
// over to HandleWin or restores the whole list for another try. A win swaps control for working
// after a short delay. ResetLevel, also run on disable, undoes both the erasing and that swap.
class Level14 : public Level {
public:
    ENG_TYPE_NAME(Level14)
    std::vector<eng::Node*> allObjects;  // erasable; element 1 is the one tested
    eng::Node* posTick = nullptr;
    eng::Node* working = nullptr;
    eng::Node* control = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        // With fewer than two entries the check is given null instead of reading past the end of
        // the vector.
        eng::Node* tested = allObjects.size() > 1 ? allObjects[1] : nullptr;
        if (Mn_CheckTexture::CheckTexture_Removed(tested, 80)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posTick);
        // Each listed node is restored, not just the tested one, so rubbing on the others is
        // undone too.
        for (eng::Node* n : allObjects) level_kit::Restore(n);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (working) working->setActive(true);
            if (control) control->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        for (eng::Node* n : allObjects) level_kit::Restore(n);
        if (working) working->setActive(false);
        if (control) control->setActive(true);
        Level::ResetLevel();
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        // Order matters here: moving entries changes which node sits at index 1 and so decides the
        // win.
        v.field("allObjects", allObjects);
        v.field("posTick", posTick);
        v.field("working", working);
        v.field("control", control);
    }
};

class ObjLevel14 : public LevelObject<Level14, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel14)
};

ENG_REGISTER(Level14);
ENG_REGISTER(ObjLevel14);
