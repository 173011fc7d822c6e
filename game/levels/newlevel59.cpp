// New level 59: a hungry man and a hamburger; a drop anywhere but his mouth goes back.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// A release ends in CheckToWin, which either wins or slides the dropped object home. HandleWin
// hides the hamburger and swaps the hungry look for the fed one; ResetLevel undoes both when the
// level is left.
class NewLevel59 : public Level {
public:
    ENG_TYPE_NAME(NewLevel59)
    std::vector<eng::Node*> manStatus;  // 0 the hungry look, 1 the fed look
    eng::Node* hamburger = nullptr;
    eng::Node* posEnd = nullptr;        // his mouth
    float disCheck = 0.8f;              // world units
    eng::Vec3 hamburgerPos{0, 0, 0};    // of `hamburger`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("manStatus", manStatus);
        v.field("hamburger", hamburger);
        v.field("posEnd", posEnd);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (hamburger) hamburgerPos = hamburger->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::SetActive(hamburger, true);
        level_kit::SetActive(Look(1), false);
        level_kit::SetActive(Look(0), true);
        if (hamburger) hamburger->setLocalPosition(hamburgerPos);
    }

    // The hamburger is measured first, whichever object was released. With the limit at 0.8, a
    // distance of 0.8 wins and 0.9 falls through to the return home.
    void CheckToWin(eng::Node* curObj, eng::Vec3 defaultPos) {
        if (StaticFunction::GetDistanceByMagnitude(hamburger, posEnd) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        // An object let go where it started gets no cross, slide or vibration.
        if (!curObj || level_kit::SamePos(curObj->localPosition(), defaultPos)) return;
        level_kit::TickFail(curObj);
        scene().tweens.start(curObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Look(0));
        level_kit::SetActive(hamburger, false);
        level_kit::SetActive(Look(0), false);
        level_kit::SetActive(Look(1), true);
        Level::HandleWin(currentObj);
    }

private:
    // Gives null for a look the scene does not list, so a short list is never read past its end.
    eng::Node* Look(size_t i) const { return i < manStatus.size() ? manStatus[i] : nullptr; }
};

// The release handling comes from DropObject; this class only gives it a name to register under.
class ObjNewLevel59 : public DropObject<NewLevel59, ReleaseGuard::LevelFoundAndOwnNode> {
public:
    ENG_TYPE_NAME(ObjNewLevel59)
};

ENG_REGISTER(NewLevel59);
ENG_REGISTER(ObjNewLevel59);
