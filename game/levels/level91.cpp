// Level 91: the guard is coming; hang the empty frame over the man and he is a portrait.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level91 : public Level {
public:
    ENG_TYPE_NAME(Level91)
    eng::Node* paintingFrame = nullptr;  // carries the ObjLevel91
    eng::Node* checkObject = nullptr;    // where the frame must go
    eng::Node* hidingMan = nullptr;
    eng::Vec3 hidingManDefaultPos{0, 0, 0}, checkObjectDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("paintingFrame", paintingFrame);
        v.field("checkObject", checkObject);
        v.field("hidingMan", hidingMan);
    }

    void onCreate() override {
        if (hidingMan) hidingManDefaultPos = hidingMan->localPosition();
        if (checkObject) checkObjectDefaultPos = checkObject->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void ResetLevel() override;

    // Win tick, and the shell a moment later; no level-complete step of its own.
    void HandleWin(eng::Node* /*currentObj*/) override {
        level_kit::TickWin(checkObject);
        Mn_Corotine::DelayFunc(this, 0.8f, [] {
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }
};

class ObjLevel91 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel91)
    eng::Node* parentObj = nullptr;
    eng::Vec3 oldPos{0, 0, 0};     // local
    float disCheckObject = 1.5f;   // world units from checkObject that still count

    void reflect(eng::FieldVisitor& v) override {
        CheckClick::reflect(v);
        v.field("disCheckObject", disCheckObject);
    }

    void onCreate() override {
        oldPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void ResetPos() { node()->setLocalPosition(oldPos); }

    // Let go too far away, the frame stays where it is.
    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name) return;
        auto* here = node()->parent() ? node()->parent()->get<Level91>() : nullptr;
        if (!here || !here->checkObject) return;
        if (StaticFunction::GetDistanceByMagnitude(node(), here->checkObject) > disCheckObject) return;
        if (auto* level = parentObj ? parentObj->get<Level91>() : nullptr) level->HandleWin(node());
    }
};

void Level91::ResetLevel() {
    Level::ResetLevel();
    if (auto* frame = paintingFrame ? paintingFrame->get<ObjLevel91>() : nullptr) frame->ResetPos();
    if (hidingMan) hidingMan->setLocalPosition(hidingManDefaultPos);
    if (checkObject) checkObject->setLocalPosition(checkObjectDefaultPos);
}

ENG_REGISTER(Level91);
ENG_REGISTER(ObjLevel91);
