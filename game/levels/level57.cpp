// Level 57: mum has waited long enough; pull her big belly away and the baby is in the crib.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level57 : public Level {
public:
    ENG_TYPE_NAME(Level57)
    eng::Node* pointBorn = nullptr;   // where the belly flies once won
    eng::Node* son = nullptr;         // the baby, shown once won
    eng::Node* stomach = nullptr;     // the belly the player drags
    eng::Node* mom = nullptr;
    eng::Vec3 defaultStomach{0, 0, 0};  // of `stomach`, local

    void onCreate() override {
        pointBorn = Get_Child_Obj::Get_Child(node(), "pointBorn");
        son = Get_Child_Obj::Get_Child(node(), "son");
        stomach = Get_Child_Obj::Get_Child(node(), "stomach");
        mom = Get_Child_Obj::Get_Child(node(), "mom");
        if (stomach) defaultStomach = stomach->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    // No base reset here: this level has no pointer marker and no dialog of its own.
    void ResetLevel() override {
        if (son) son->setActive(false);
        if (stomach) {
            stomach->setActive(true);
            stomach->setLocalPosition(defaultStomach);
        }
    }

    void CheckToWin() {
        if (!stomach || !mom) return;
        if (StaticFunction::GetDistanceByMagnitude(mom, stomach) > distanceCheck) {
            HandleWin(nullptr);
            return;
        }
        // Every release checks, wherever it was: one that left the belly alone says nothing.
        const eng::Vec3 d = stomach->localPosition() - defaultStomach;
        if (d.x * d.x + d.y * d.y + d.z * d.z < 9.9999994e-11f) return;
        level_kit::TickFail(stomach);
        scene().tweens.start(stomach, eng::TweenKind::MoveLocal, defaultStomach, 0.5f, this);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(mom);
        Mn_Corotine::DelayFunc(this, 0.2f, [this] {
            if (!stomach || !pointBorn) return;
            // Owned by the level: were it left mid-flight, the belly must not land in a
            // hidden level and leave the baby born on the next visit.
            const uint64_t fly = scene().tweens.start(stomach, eng::TweenKind::MoveWorld, pointBorn->position(), 1.0f, this);
            scene().tweens.onComplete(fly, [this] {
                if (stomach) stomach->setActive(false);
                if (son) son->setActive(true);
            });
        });
        Level::HandleWin(currentObj);
    }

private:
    float distanceCheck = 2;  // world units from mum the belly must be pulled, strictly beyond
};

class ObjLevel57 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel57)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }
    void HandleEndClick(eng::Node* /*currentObj*/) override {
        if (!objParent) return;
        if (auto* level = objParent->get<Level57>()) level->CheckToWin();
    }
};

ENG_REGISTER(Level57);
ENG_REGISTER(ObjLevel57);
