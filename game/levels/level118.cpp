// Level 118: the chef is after the chicken; grab the chef and the chicken gets away.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"

class Level118 : public Level {
public:
    ENG_TYPE_NAME(Level118)
    eng::Node* player = nullptr;          // the chaser, the node the player grabs
    eng::Node* targetToChase = nullptr;   // the chicken
    eng::Vec3 playerDefaultPos{0, 0, 0}, KFCDefaultPos{0, 0, 0};  // local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("player", player);
        v.field("targetToChase", targetToChase);
    }

    void onCreate() override {
        if (player) playerDefaultPos = player->localPosition();
        if (targetToChase) KFCDefaultPos = targetToChase->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    // The figures go back; the base step does not run (the end-game dialog's close brings
    // the bottom bar back for whatever level comes next).
    void ResetLevel() override {
        if (player) player->setLocalPosition(playerDefaultPos);
        if (targetToChase) targetToChase->setLocalPosition(KFCDefaultPos);
    }

    void CheckToWin() { HandleWin(nullptr); }

    // No tick and no finish step: the shell takes over after a short beat.
    void HandleWin(eng::Node* /*currentObj*/) override {
        Mn_Corotine::DelayFunc(this, 0.5f, [] {
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
        });
    }
};

class ObjLevel118 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel118)
    eng::Node* parentObj = nullptr;

    void onCreate() override { GetTransformParent(parentObj); }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj || currentObj->name != node()->name || !parentObj) return;
        if (auto* level = parentObj->get<Level118>()) level->HandleWin(currentObj);
    }
};

ENG_REGISTER(Level118);
ENG_REGISTER(ObjLevel118);
