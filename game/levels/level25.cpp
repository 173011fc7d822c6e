// Level 25: a tree stands between the man and the sunset.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Clears the view by measuring how much of the tree one stroke removes. CheckToWin passes a
// success to HandleWin, which hides what is left of the tree after half a second, and answers a
// failure with a mark and two repaired textures. ResetLevel brings the tree back for a replay and
// runs on disable as well.
class Level25 : public Level {
public:
    ENG_TYPE_NAME(Level25)
    eng::Node* woodTree = nullptr;  // erasable
    eng::Node* Men = nullptr;       // erasable; rubbing him is a wrong attempt

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // Men is never hidden by this level, so he needs only his texture back, while the tree needs
    // its active flag too.
    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Men);
        level_kit::Restore(woodTree);
        if (woodTree) woodTree->setActive(true);
    }

    void CheckToWin() {
        // A stroke that takes 80 percent of the tree still fails, and the tree is whole again
        // before the next try.
        if (Mn_CheckTexture::CheckTexture_Removed(woodTree, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(Men);
        level_kit::Restore(woodTree);
    }

    void HandleWin(eng::Node* currentObj) override {
        // The win mark uses the tree's node, which is still active at this point because hiding it
        // waits for the delayed step.
        level_kit::TickWin(woodTree);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (woodTree) woodTree->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("woodTree", woodTree);
        v.field("Men", Men);
    }
};

class ObjLevel25 : public LevelObject<Level25, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel25)
};

ENG_REGISTER(Level25);
ENG_REGISTER(ObjLevel25);
