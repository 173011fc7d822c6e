// Level 27: the girl cannot swim across the river to school; rub the river dry.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level27 : public Level {
public:
    ENG_TYPE_NAME(Level27)
    eng::Node* water = nullptr;         // erasable
    eng::Node* girl_control = nullptr;
    eng::Node* girl = nullptr;
    eng::Node* beo = nullptr;           // erasable, a trap
    float percent = 100;                // share of the water one stroke must erase, 0-100
    eng::Vec3 defaultPos{0, 0, 0};      // of `girl`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("girl", girl);
        v.field("beo", beo);
        v.field("percent", percent);
    }

    void onCreate() override {
        water = Get_Child_Obj::Get_Child(node(), "water");
        girl_control = Get_Child_Obj::Get_Child(node(), "girl_control");
        if (girl) defaultPos = girl->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override {
        if (girl) girl->setLocalPosition(defaultPos);
        ResetLevel();
    }

    void ResetLevel() override {
        Level::ResetLevel();
        if (water) water->setActive(true);
        if (girl_control) girl_control->setActive(true);
        level_kit::Restore(beo);
        level_kit::Restore(water);
    }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(water, percent)) {
            HandleWin(nullptr);
            return;
        }
        // No sign: the river just flows back.
        level_kit::Restore(beo);
        level_kit::Restore(water);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(girl);
        Level::HandleWin(currentObj);
    }
};

// Checks only releases of the node it sits on, so rubbing the sign or the river each asks once.
class ObjLevel27 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel27)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level27>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level27);
ENG_REGISTER(ObjLevel27);
