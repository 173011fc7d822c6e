// New level 104 (the second): Snow White sleeps after the poisoned apple; hand the apple back
// to the witch to break the spell.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class New_Level104 : public Level {
public:
    ENG_TYPE_NAME(New_Level104)
    eng::Node* prince = nullptr;       // comes once won
    eng::Node* fnBackTuyet = nullptr;  // Snow White awake
    eng::Node* apple = nullptr;
    eng::Node* backTuyet = nullptr;    // Snow White asleep
    eng::Node* posHand = nullptr;      // the hand the apple goes back to
    float disCheck = 0.8f;             // world units between apple and posHand that still count

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("prince", prince);
        v.field("fnBackTuyet", fnBackTuyet);
        v.field("apple", apple);
        v.field("backTuyet", backTuyet);
        v.field("posHand", posHand);
        v.field("disCheck", disCheck);
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    // The dragged things stay where they were let go.
    void ResetLevel() override {
        if (backTuyet) backTuyet->setActive(true);
        if (fnBackTuyet) fnBackTuyet->setActive(false);
        if (prince) prince->setActive(false);
        Level::ResetLevel();
    }

    void CheckToWin(eng::Node* obj, eng::Vec3 dfPos) {
        if (!obj) return;
        if (apple && posHand && StaticFunction::GetDistanceByMagnitude(apple, posHand) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        SendBack(obj, dfPos);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posHand);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (backTuyet) backTuyet->setActive(false);
            if (fnBackTuyet) fnBackTuyet->setActive(true);
            if (prince) prince->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

private:
    void SendBack(eng::Node* obj, eng::Vec3 dfPos) {
        const eng::Vec3 d = obj->localPosition() - dfPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        // Unowned: a node let go just before the level is left still lands home.
        scene().tweens.start(obj, eng::TweenKind::MoveLocal, dfPos, 0.5f);
        level_kit::TickFail(obj);
    }
};

class New_ObjLevel104 : public CheckClick {
public:
    ENG_TYPE_NAME(New_ObjLevel104)
    eng::Node* parentObj = nullptr;
    eng::Vec3 dfPos{0, 0, 0};  // own local position at creation

    void onCreate() override {
        dfPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<New_Level104>()) level->CheckToWin(node(), dfPos);
    }
};

ENG_REGISTER(New_Level104);
ENG_REGISTER(New_ObjLevel104);
