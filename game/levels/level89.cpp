// Level 89: the lamp has no bulb; screw the one from the table into it.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/physics/physics.h"
#include "game/framework/check_light.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

namespace {

CheckLight70* LightCheckOn(eng::Node* n) { return n ? n->get<CheckLight70>() : nullptr; }

}  // namespace

class Level89 : public Level {
public:
    ENG_TYPE_NAME(Level89)
    eng::Node* topDen = nullptr;     // the empty lamp, with the light check on its trigger
    eng::Node* botDen = nullptr;     // the bulb
    eng::Node* finishDen = nullptr;  // the lamp with its bulb, lit

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("topDen", topDen);
        v.field("botDen", botDen);
        v.field("finishDen", finishDen);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (topDen) topDen->setActive(true);
        if (botDen) botDen->setActive(true);
        if (finishDen) finishDen->setActive(false);
        // A contact that ended while the level was hidden is never reported: unlit, or the
        // next visit would light the lamp at any release.
        if (auto* light = LightCheckOn(topDen)) light->isCheck = false;
    }

    // The scene calls this: the bulb's release (BulbLevel89).
    void CheckToWin() {
        if (IsLit()) HandleWin(nullptr);
    }

    // Something touches the lamp's trigger.
    bool IsLit() const {
        const CheckLight70* light = LightCheckOn(topDen);
        return light && light->isCheck;
    }

    // No win tick and no level-complete step of its own: the lamp lights, then the shell.
    void HandleWin(eng::Node* /*currentObj*/) override {
        Mn_Corotine::DelayFunc(this, 0.3f, [this] {
            if (topDen) topDen->setActive(false);
            if (botDen) botDen->setActive(false);
            if (finishDen) finishDen->setActive(true);
        });
        Mn_Corotine::DelayFunc(this, timeToGoNextLevel, [] {
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }
};

// Plain: no steps of its own.
class ObjLevel89 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ObjLevel89)
};

// The scene's wiring: on the bulb. Its release asks the level whether the lamp is lit; a
// bulb let go anywhere else drops back onto the table. Leaving the level puts it back there.
class BulbLevel89 : public CheckClick {
public:
    ENG_TYPE_NAME(BulbLevel89)
    eng::Node* parentObj = nullptr;
    eng::Vec3 oldPos{0, 0, 0};  // local

    void onCreate() override {
        oldPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void onDisable() override {
        scene().tweens.killAll(node());
        node()->setLocalPosition(oldPos);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name || !parentObj) return;
        auto* level = parentObj->get<Level89>();
        if (!level) return;
        if (level->IsLit()) {
            level->CheckToWin();
            return;
        }
        scene().tweens.start(node(), eng::TweenKind::MoveLocal, oldPos, 0.4f, this);
    }
};

ENG_REGISTER(Level89);
ENG_REGISTER(ObjLevel89);
ENG_REGISTER(BulbLevel89);
