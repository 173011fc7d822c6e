// Level 43: a scratch card; how much silver has to go is drawn afresh on every check.
#include <vector>

#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level43 : public Level {
public:
    ENG_TYPE_NAME(Level43)
    std::vector<eng::Node*> maskFingers;  // erasable; the first one decides

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // `curObj`: the node of the script asking, where a wrong attempt shows its tick.
    void CheckToWin(eng::Node* curObj) {
        eng::Node* prize = maskFingers.empty() ? nullptr : maskFingers.front();
        // Through the scene's random, so a seed replays the same draws.
        const float threshold = scene().random.range(40, 80);
        if (Mn_CheckTexture::CheckTexture_Removed(prize, threshold)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(curObj);
        RestoreAll();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(maskFingers.empty() ? nullptr : maskFingers.front());
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        RestoreAll();
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("maskFingers", maskFingers);
    }

private:
    void RestoreAll() {
        for (eng::Node* n : maskFingers) level_kit::Restore(n);
    }
};

class ObjLevel43 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel43)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    // Only a release of its own node; the others answer for theirs.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!objParent || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = objParent->get<Level43>()) level->CheckToWin(node());
    }
};

ENG_REGISTER(Level43);
ENG_REGISTER(ObjLevel43);
