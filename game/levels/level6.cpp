// Level 6: drag the magnifier onto the tiny key.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

// Decides a drag puzzle by distance at the moment of release. ObjLevel6 sits on the dragged node
// and, when close enough to the key, calls HandleWin on its parent's Level6. Level6 reaches back
// the other way on reset, asking the script to return its node to the start.
class ObjLevel6 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel6)
    eng::Node* parentObj = nullptr;
    // Local position at creation, the one ResetPos returns to.
    eng::Vec3 oldPos{0, 0, 0};
    float disCheckKey = 1;  // world units between magnifier and key that still count as "on it"

    void onCreate() override {
        parentObj = node()->parent();
        oldPos = node()->localPosition();
    }
    void HandleEndClick(eng::Node* currentObj) override;
    void ResetPos() { node()->setLocalPosition(oldPos); }
    void reflect(eng::FieldVisitor& v) override {
        CheckClick::reflect(v);
        v.field("disCheckKey", disCheckKey);
    }
};

class Level6 : public Level {
public:
    ENG_TYPE_NAME(Level6)
    eng::Node* Magnified = nullptr;
    eng::Node* Key = nullptr;

    void onCreate() override {
        Level::onCreate();
        Magnified = Get_Child_Obj::Get_Child(node(), "Magnified");
        Key = Get_Child_Obj::Get_Child(node(), "Key");
    }
    void ResetLevel() override {
        Level::ResetLevel();
        if (auto* obj = Magnified ? Magnified->get<ObjLevel6>() : nullptr) obj->ResetPos();
    }
    // Straight to the level-complete dialog: no clap delay for this one.
    void HandleWin(eng::Node* /*currentObj*/) override {
        // Tick before the shell call, since that call hides the level and so runs the reset.
        level_kit::TickWin(Key);
        if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
    }
    void onDisable() override { ResetLevel(); }
};

void ObjLevel6::HandleEndClick(eng::Node* currentObj) {
    // Ignores a release with no node, or one whose name differs from this node's.
    if (!currentObj || currentObj->name != node()->name) return;
    auto* level = parentObj ? parentObj->get<Level6>() : nullptr;
    if (!level || !level->Key) return;
    // The limit is inclusive: with the default 1, a distance of 1.0 wins and 1.1 does nothing,
    // leaving the magnifier where it was dropped.
    if (StaticFunction::GetDistanceByMagnitude(node(), level->Key) <= disCheckKey) level->HandleWin(node());
}

ENG_REGISTER(Level6);
ENG_REGISTER(ObjLevel6);
