// Level 69: Cupid has nothing to aim at; draw him a heart in one closed stroke.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level69 : public Level {
public:
    ENG_TYPE_NAME(Level69)
    eng::Node* Heart = nullptr;   // shown once won
    eng::Node* BgDraw = nullptr;  // the drawing sprite
    eng::Node* Arraw = nullptr;   // Cupid's bow and arrow

    void onCreate() override {
        Heart = Get_Child_Obj::Get_Child(node(), "Heart");
        BgDraw = Get_Child_Obj::Get_Child(node(), "BgDraw");
        Arraw = Get_Child_Obj::Get_Child(node(), "Arraw");
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (Heart) Heart->setActive(false);
    }

    // The closed-stroke test lives in the drawing sprite's script; nothing calls this.
    void CheckToWin() {}

    void HandleWin(eng::Node* currentObj) override {
        level_kit::Clear(currentObj);
        if (Heart) Heart->setActive(true);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel69 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel69)
    eng::Node* parentObj = nullptr;
    eng::Vec3 oldIndex{0, 0, 0};       // where the stroke began, world units
    const float disConnect = 0.25f;    // world units between the stroke's ends
    const float mountCheckPercent = 0.05f;  // share of the sprite's pixels a stroke must colour
    int totalPixel = 0;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleFirstClick(eng::Node* currentObj) override {
        if (currentObj && currentObj->name == node()->name)
            oldIndex = scene().camera.screenToWorld(scene().input.pointerPosition(), 10);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj) return;
        // A release with no drawing sprite pressed has nothing to count: a failed attempt.
        MaskFinger* drawn = level_kit::MaskOf(currentObj);
        if (!drawn) {
            level_kit::Clear(node());
            return;
        }
        if (totalPixel == 0) totalPixel = drawn->GetTotalPixel();
        const eng::Vec3 here = scene().camera.screenToWorld(scene().input.pointerPosition(), 10);
        const bool closed = eng::distance(oldIndex, here) <= disConnect;
        const bool bigEnough =
            totalPixel > 0 && static_cast<double>(drawn->CountPixelColor()) / totalPixel > mountCheckPercent;
        if (closed && bigEnough) {
            if (auto* level = parentObj->get<Level69>()) level->HandleWin(node());
            return;
        }
        level_kit::Clear(node());
    }
};

ENG_REGISTER(Level69);
ENG_REGISTER(ObjLevel69);
