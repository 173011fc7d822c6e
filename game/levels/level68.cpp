// Level 68: the sun is out, yet it pours on the girl: the rain comes from her umbrella.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Runs a rub-out level where removing one object also ends the effect it causes. ObjLevel68
// forwards each finished click to CheckToWin, which wins or restores the umbrella. The win hides
// the rain after a short delay, and ResetLevel brings both back when the level is disabled.
class Level68 : public Level {
public:
    ENG_TYPE_NAME(Level68)
    eng::Node* umbrella = nullptr;  // erasable
    eng::Node* Rain = nullptr;

    void onCreate() override {
        umbrella = Get_Child_Obj::Get_Child(node(), "umbrella");
        Rain = Get_Child_Obj::Get_Child(node(), "Rain");
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Rain) Rain->setActive(true);
        level_kit::Restore(umbrella);
    }

    void CheckToWin() {
        // Stricter than a partial rub: short of the 90 mark, the whole umbrella returns and the
        // next stroke starts over.
        if (Mn_CheckTexture::CheckTexture_Removed(umbrella, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(umbrella);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // Only the rain is hidden here; the base win below starts without waiting for it.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Rain) Rain->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel68 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel68)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        // If the parent has no Level68, the release is dropped silently.
        if (auto* level = objParent->get<Level68>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level68);
ENG_REGISTER(ObjLevel68);
