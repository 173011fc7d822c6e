// Level 9: tap the security camera to see the thief and send the policeman after him.
// Level 9v2: shave the cactus so the balloon can hug it.
// Level 9Hard: rub the snail's body away so its shell can roll to the finish.
#include "engine/anim.h"
#include "engine/reflect.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "game/erase/mask_finger.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"
#include "game/shell/main_ui.h"


// ---- Level 9 ----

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

    // Every tap on the camera sends the policeman again; each run ends in a hand-over.
    void CheckControllPos() {
        if (cameraCheck) cameraCheck->setActive(true);
        if (!police || !posThief) return;
        auto& tweens = scene().tweens;
        uint64_t id = tweens.start(police, eng::TweenKind::MoveWorld, posThief->position(), 1.0f);
        tweens.onComplete(id, [this] {
            // A second tap's run can finish after the first one handed the level over and
            // the level was reset; then it must not leave the arrest scene behind.
            const bool live = node()->activeInHierarchy();
            if (live) {
                if (PoliceAndThrief) PoliceAndThrief->setActive(true);
                police->setActive(false);
            }
            if (Mn_Main_UI::instance) Mn_Main_UI::instance->Handle_Next_Level();
            if (!live) ResetLevel();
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

// ---- Level 9v2 ----

class Level9v2 : public Level {
public:
    ENG_TYPE_NAME(Level9v2)
    eng::Node* Cactus = nullptr;
    eng::Node* CactusSpines = nullptr;
    eng::Node* CactusWin = nullptr;
    eng::Node* Baloon = nullptr;

    void onCreate() override {
        Cactus = Get_Child_Obj::Get_Child(node(), "Cactus");
        CactusSpines = Get_Child_Obj::Get_Child(node(), "CactusSpines");
        CactusWin = Get_Child_Obj::Get_Child(node(), "CactusWin");
        Baloon = Get_Child_Obj::Get_Child(node(), "Baloon");
    }
    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(CactusSpines, 70)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(Cactus);
        level_kit::Restore(CactusSpines);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Cactus);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (CactusWin) CactusWin->setActive(true);
            if (Cactus) Cactus->setActive(false);
            if (Baloon) Baloon->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        level_kit::Restore(CactusSpines);
        if (CactusWin) CactusWin->setActive(false);
        if (Cactus) Cactus->setActive(true);
        if (Baloon) Baloon->setActive(true);
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }
};

class ObjLevel9v2 : public LevelObject<Level9v2, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel9v2)
};

ENG_REGISTER(Level9v2);
ENG_REGISTER(ObjLevel9v2);

// ---- Level 9Hard ----

class Level9Hard : public Level {
public:
    ENG_TYPE_NAME(Level9Hard)
    eng::Node* snailBody = nullptr;
    eng::Node* snailShell = nullptr;
    eng::Node* posEnd = nullptr;
    eng::Vec3 snailBodyPos{0, 0, 0};
    eng::Vec3 snailShellPos{0, 0, 0};

    void onCreate() override {
        if (snailBody) snailBodyPos = snailBody->localPosition();
        if (snailShell) snailShellPos = snailShell->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(snailBody, 90)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::Restore(snailBody);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(snailShell);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (!snailShell || !posEnd) return;
            auto* anim = snailShell->get<eng::Animation>();
            if (anim) anim->play("snailShell");
            auto& tweens = scene().tweens;
            uint64_t id = tweens.start(snailShell, eng::TweenKind::MoveWorld, posEnd->position(), 1.0f);
            tweens.onComplete(id, [anim] {
                if (anim) anim->setEnabled(false);
            });
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        // A roll cut short by leaving the level would carry on and undo this reset: end it
        // here as the roll ends, with the animation off.
        if (snailShell && scene().tweens.killAll(snailShell) > 0)
            if (auto* anim = snailShell->get<eng::Animation>()) anim->setEnabled(false);
        if (snailBody) snailBody->setLocalPosition(snailBodyPos);
        if (snailShell) snailShell->setLocalPosition(snailShellPos);
        level_kit::Restore(snailBody);
        if (snailShell) snailShell->setLocalRotation(0);
        Level::ResetLevel();
    }
    void onDisable() override { ResetLevel(); }

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("snailBody", snailBody);
        v.field("snailShell", snailShell);
        v.field("posEnd", posEnd);
    }
};

class ObjLevel9Hard : public LevelObject<Level9Hard, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel9Hard)
};

ENG_REGISTER(Level9Hard);
ENG_REGISTER(ObjLevel9Hard);
