// Level 56: a mountain stands between the boat and the open sea; rub it away, bit by bit.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level56 : public Level {
public:
    ENG_TYPE_NAME(Level56)
    eng::Node* mountain = nullptr;  // erasable
    eng::Node* boat = nullptr;
    eng::Vec3 posBoat{0, 0, 0};     // world position of "Boat" at creation

    void onCreate() override {
        mountain = Get_Child_Obj::Get_Child(node(), "mountain");
        boat = Get_Child_Obj::Get_Child(node(), "Boat");
        if (boat) posBoat = boat->position();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        level_kit::Restore(mountain);
        if (boat) boat->setPosition(posBoat);
        Level::ResetLevel();
    }

    // Strokes add up: a short one leaves what it rubbed off.
    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(mountain, 85)) HandleWin(nullptr);
    }

    // Straight to the shell, which hides the level in the same call: the reset runs at once
    // and the sail is owned by the level, so it ends there and the boat waits at home.
    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::Clear(mountain);
        if (boat) scene().tweens.start(boat, eng::TweenKind::MoveWorldX, {5, 0, 0}, 2.0f, this);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
};

class ObjLevel56 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel56)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level56>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level56);
ENG_REGISTER(ObjLevel56);
