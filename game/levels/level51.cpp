// Level 51: the window is fogged up; wipe the glass to see outside.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level51 : public Level {
public:
    ENG_TYPE_NAME(Level51)
    eng::Node* Glass = nullptr;  // erasable: the fog on the pane

    void onCreate() override { Glass = Get_Child_Obj::Get_Child(node(), "Glass"); }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Glass);
    }

    // One wipe must do it: a short one fogs the whole pane again.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Glass, 75)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(Glass);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // The last wisps go too, so the view is clear.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { level_kit::Clear(Glass); });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel51 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel51)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level51>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level51);
ENG_REGISTER(ObjLevel51);
