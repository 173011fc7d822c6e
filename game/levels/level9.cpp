// Level 9: tap the security camera to see the thief and send the policeman after him.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level9 : public Level {
public:
    ENG_TYPE_NAME(Level9)
    eng::Node* cameraCheck = nullptr;
    eng::Node* police = nullptr;
    eng::Node* posThief = nullptr;
    eng::Node* PoliceAndThrief = nullptr;
    eng::Node* Camera_ = nullptr;
    eng::Vec3 posDefaultPolice{0, 0, 0};

    void onCreate() override {
        Level::onCreate();
        cameraCheck = Get_Child_Obj::Get_Child(node(), "ShowCamera");
        police = Get_Child_Obj::Get_Child(node(), "Police");
        posThief = Get_Child_Obj::Get_Child(node(), "posThief");
        PoliceAndThrief = Get_Child_Obj::Get_Child(node(), "PoliceAndThrief");
        Camera_ = Get_Child_Obj::Get_Child(node(), "Camera");
        if (police) posDefaultPolice = police->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }

    // A tap on the camera sends the policeman; his arrival is the win. The run is the
    // level's own, so leaving the level (or the first run's hand-over) ends any other.
    void CheckControllPos() {
        if (cameraCheck) cameraCheck->setActive(true);
        if (!police || !posThief) return;
        auto& tweens = scene().tweens;
        uint64_t id = tweens.start(police, eng::TweenKind::MoveWorld, posThief->position(), 1.0f, this);
        tweens.onComplete(id, [this] {
            if (PoliceAndThrief) PoliceAndThrief->setActive(true);
            police->setActive(false);
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }

    // No tick and no clap delay: the arrest itself is the win.
    void HandleWin(eng::Node* /*currentObj*/) override {}

    void ResetLevel() override {
        if (police) police->setLocalPosition(posDefaultPolice);
        if (PoliceAndThrief) PoliceAndThrief->setActive(false);
        if (cameraCheck) cameraCheck->setActive(false);
        if (police) police->setActive(true);
    }
    void onDisable() override { ResetLevel(); }
};

class ObjLevel9 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel9)
    void HandleFirstClick(eng::Node* /*currentObj*/) override {}
    void HandleEndClick(eng::Node* currentObj) override {
        auto* level = node()->parent() ? node()->parent()->get<Level9>() : nullptr;
        if (!currentObj || !level || !level->Camera_ || currentObj->name != level->Camera_->name) return;
        level->CheckControllPos();
    }
};

ENG_REGISTER(Level9);
ENG_REGISTER(ObjLevel9);
