// New level 104: he shivers by the open window; slide the pane shut.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class NewLevel104 : public Level {
public:
    ENG_TYPE_NAME(NewLevel104)
    std::vector<eng::Node*> Faces;   // 0 while playing, 1 once won
    eng::Node* windows = nullptr;    // the pane the player slides
    eng::Node* posWinWd = nullptr;   // where the pane shuts the window
    float dstCheck = 0.5f;           // world units; a pane this far or further is sent back
    eng::Vec3 wdDfPos{0, 0, 0};      // of `windows`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("Faces", Faces);
        v.field("windows", windows);
        v.field("posWinWd", posWinWd);
        v.field("dstCheck", dstCheck);
    }

    void onCreate() override {
        if (windows) wdDfPos = windows->localPosition();
    }

    void onUpdate() override { ShowMousePoint(); }
    // This level starts afresh each time it is shown; leaving it only stops its waits.
    void onEnable() override {
        Level::onEnable();
        ResetLevel();
    }

    void ResetLevel() override {
        if (windows) windows->setLocalPosition(wdDfPos);
        SetFace(0);
        Level::ResetLevel();
    }

    void CheckToWin(eng::Node* obj, eng::Vec3 dfPos) {
        if (!obj) return;
        if (windows && posWinWd && StaticFunction::GetDistanceByMagnitude(windows, posWinWd) < dstCheck &&
            obj->name == windows->name) {
            // The shut spot in the pane's own rail (see the scene file).
            windows->setLocalPosition({-325.715f, -1189.307f, 0});
            Mn_Corotine::DelayFunc(this, 0.5f, [this] { HandleWin(nullptr); });
            return;
        }
        SendBack(obj, dfPos);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posWinWd);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { SetFace(1); });
        Level::HandleWin(currentObj);
    }

private:
    void SetFace(size_t shown) {
        for (size_t i = 0; i < Faces.size() && i < 2; ++i)
            if (Faces[i]) Faces[i]->setActive(i == shown);
    }

    void SendBack(eng::Node* obj, eng::Vec3 dfPos) {
        const eng::Vec3 d = obj->localPosition() - dfPos;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
        // Unowned: a node let go just before the level is left still lands home.
        scene().tweens.start(obj, eng::TweenKind::MoveLocal, dfPos, 0.5f);
        level_kit::TickFail(obj);
    }
};

class NewObjLevel104 : public CheckClick {
public:
    ENG_TYPE_NAME(NewObjLevel104)
    eng::Node* parentObj = nullptr;
    eng::Vec3 dfPos{0, 0, 0};  // own local position at creation

    void onCreate() override {
        dfPos = node()->localPosition();
        GetTransformParent(parentObj);
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || !parentObj || currentObj->name != node()->name) return;
        if (auto* level = parentObj->get<NewLevel104>()) level->CheckToWin(node(), dfPos);
    }
};

ENG_REGISTER(NewLevel104);
ENG_REGISTER(NewObjLevel104);
