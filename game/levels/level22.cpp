// Level 22: the fridge's lock runs on mains power; cut the socket and the cable to open it.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level22 : public Level {
public:
    ENG_TYPE_NAME(Level22)
    eng::Node* odien = nullptr;  // the wall socket, erasable
    eng::Node* cable = nullptr;  // erasable
    eng::Node* fridge = nullptr;
    eng::Node* openFridge = nullptr;

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(odien);
        level_kit::Restore(cable);
        if (fridge) fridge->setActive(true);
        if (cable) cable->setActive(true);
        if (odien) odien->setActive(true);
        if (openFridge) openFridge->setActive(false);
    }

    // Socket and cable both have to go in the same stroke.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(odien, 50) && Mn_CheckTexture::CheckTexture_Removed(cable, 50)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(odien);
        level_kit::Restore(cable);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (fridge) fridge->setActive(false);
            if (odien) odien->setActive(false);
            if (cable) cable->setActive(false);
            if (openFridge) openFridge->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("odien", odien);
        v.field("cable", cable);
        v.field("fridge", fridge);
        v.field("openFridge", openFridge);
    }
};

// Sits two levels below the level node (level / wall / sprite) and takes the level from there.
class ObjLevel22 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel22)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        eng::Node* up = node()->parent();
        parentObj = up ? up->parent() : nullptr;
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj) return;
        // A script placed too high up has no grandparent; there is no level to ask.
        if (!parentObj) return;
        if (auto* level = parentObj->get<Level22>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level22);
ENG_REGISTER(ObjLevel22);
