// Level 46: something hisses in the tall grass; mow it down with the finger to find the snake.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level46 : public Level {
public:
    ENG_TYPE_NAME(Level46)
    eng::Node* posEnd = nullptr;  // where the right-answer sign shows
    eng::Node* grass = nullptr;   // erasable

    void onCreate() override {
        Level::onCreate();
        posEnd = Get_Child_Obj::Get_Child(node(), "PosEnd");
        grass = Get_Child_Obj::Get_Child(node(), "grass");
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (grass) grass->setActive(true);
        level_kit::Restore(grass);
    }

    // A silent restore: the grass simply grows back after a short stroke.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(grass, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(grass);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posEnd);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (grass) grass->setActive(false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjLevel46 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel46)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level46>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level46);
ENG_REGISTER(ObjLevel46);
