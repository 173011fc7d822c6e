// Level 77: the hero is falling past a tall building; draw his web from his hand to the wall.
#include "engine/core/scene.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level77 : public Level {
public:
    ENG_TYPE_NAME(Level77)
    eng::Node* DrawTape = nullptr;            // paintable: the web the player draws
    eng::Node* CheckHandSpiderMan = nullptr;  // check zone at the hero's hand
    eng::Node* BuildingDraw = nullptr;        // check zone on the building's wall
    eng::Node* control = nullptr;             // the falling hero; both signs show here
    eng::Node* allCheckDraw = nullptr;        // the drawing and its zones
    eng::Node* finish = nullptr;              // the hero swinging safely on his web
    eng::Node* spiderMan = nullptr;           // kept for the scene; the rules never read it

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::SetActive(allCheckDraw, true);
        level_kit::SetActive(control, true);
        level_kit::SetActive(finish, false);
        level_kit::Clear(CheckHandSpiderMan);
        level_kit::Clear(BuildingDraw);
        level_kit::Clear(DrawTape);
    }

    void CheckToWin() {
        if (level_kit::Painted(CheckHandSpiderMan) && level_kit::Painted(BuildingDraw)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(control);
        level_kit::Clear(CheckHandSpiderMan);
        level_kit::Clear(BuildingDraw);
        level_kit::Clear(DrawTape);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(control);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            level_kit::SetActive(allCheckDraw, false);
            level_kit::SetActive(control, false);
            level_kit::SetActive(finish, true);
        });
        Level::HandleWin(currentObj);
    }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("DrawTape", DrawTape);
        v.field("CheckHandSpiderMan", CheckHandSpiderMan);
        v.field("BuildingDraw", BuildingDraw);
        v.field("control", control);
        v.field("allCheckDraw", allCheckDraw);
        v.field("finish", finish);
        v.field("spiderMan", spiderMan);
    }
};

// Only a stroke that began on this script's own sprite is looked at.
class ObjLevel77 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel77)
    eng::Node* parentObj = nullptr;

    void onCreate() override {
        CheckClick::onCreate();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!parentObj || !currentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<Level77>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level77);
ENG_REGISTER(ObjLevel77);
