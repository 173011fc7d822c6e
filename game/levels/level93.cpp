// Level 93: a hungry man by the road; the apple hangs in the tree above him.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class ObjLevel93 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel93)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }
    void HandleEndClick(eng::Node* currentObj) override;
    bool IsMoving() { return canMove = true; }
    bool IsNotMoving() { return canMove = false; }
};

class Level93 : public Level {
public:
    ENG_TYPE_NAME(Level93)
    eng::Node* apple = nullptr;        // carries the ObjLevel93
    eng::Node* homelessMan = nullptr;
    float disCheck = 1.3f;             // world units from the man the apple must land within
    float moveYValue = 0;              // local Y of the man's jump; its truncated negative is the loop count
    eng::Vec3 appleDefaultPos{0, 0, 0};        // local, under the level node
    eng::Vec3 homelessManDefautlPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("apple", apple);
        v.field("homelessMan", homelessMan);
        v.field("disCheck", disCheck);
        v.field("moveYValue", moveYValue);
    }

    void onCreate() override {
        Level::onCreate();
        if (apple) appleDefaultPos = apple->localPosition();
        if (homelessMan) homelessManDefautlPos = homelessMan->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (apple && apple->parent() != node()) ReparentKeepingWorld(apple, node());
        if (apple) apple->setLocalPosition(appleDefaultPos);
        if (homelessMan) homelessMan->setLocalPosition(homelessManDefautlPos);
        if (auto* obj = apple ? apple->get<ObjLevel93>() : nullptr) obj->IsMoving();
        if (homelessMan) scene().tweens.killAll(homelessMan);
    }

    // The apple's local position against the man's world position: the level node sits at
    // the world's origin, so the two agree.
    void CheckToWin() {
        if (!apple || !homelessMan) return;
        if (eng::distance(apple->localPosition(), homelessMan->position()) > disCheck) return;
        ReparentKeepingWorld(apple, homelessMan);
        Jump();
        HandleWin(apple);
        if (auto* obj = apple->get<ObjLevel93>()) obj->IsNotMoving();
    }

    void Jump() {
        const uint64_t id =
            scene().tweens.start(homelessMan, eng::TweenKind::MoveLocalY, {moveYValue, 0, 0}, 1.0f, this);
        scene().tweens.setLoops(id, -static_cast<int>(moveYValue), true);
    }

    // No tick: he jumps for joy, then the level-complete dialog.
    void HandleWin(eng::Node* /*currentObj*/) override {
        Mn_Corotine::DelayFunc(this, 0.5f, [] {
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }

private:
    static void ReparentKeepingWorld(eng::Node* n, eng::Node* parent) {
        const eng::Vec3 world = n->position();
        n->setParent(parent);
        n->setPosition(world);
    }
};

void ObjLevel93::HandleEndClick(eng::Node* currentObj) {
    if (!currentObj || !parentObj || currentObj->name != node()->name) return;
    if (auto* level = parentObj->get<Level93>()) level->CheckToWin();
}

ENG_REGISTER(Level93);
ENG_REGISTER(ObjLevel93);
