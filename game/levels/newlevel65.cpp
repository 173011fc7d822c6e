// New level 65: popcorn for a bird that only comes down once there is some on the ground.
// Every draggable object checks at every release, whatever was moved.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class NewLevel65 : public Level {
public:
    ENG_TYPE_NAME(NewLevel65)
    eng::Node* pinkBird = nullptr;   // comes once won
    eng::Node* bapRoi = nullptr;     // where the popcorn must land; shown once won
    eng::Node* popCorn = nullptr;
    eng::Node* bench = nullptr;
    float disCheck = 1.2f;           // world units
    eng::Vec3 pcDefaultPos{0, 0, 0};     // of `popCorn`, local
    eng::Vec3 bechDefaultPos{0, 0, 0};   // of `bench`, local

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("pinkBird", pinkBird);
        v.field("bapRoi", bapRoi);
        v.field("popCorn", popCorn);
        v.field("bench", bench);
        v.field("disCheck", disCheck);
    }

    void onCreate() override {
        if (popCorn) pcDefaultPos = popCorn->localPosition();
        if (bench) bechDefaultPos = bench->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        if (popCorn) popCorn->setLocalPosition(pcDefaultPos);
        if (bench) bench->setLocalPosition(bechDefaultPos);
        level_kit::SetActive(bapRoi, false);
        level_kit::SetActive(popCorn, true);
        level_kit::SetActive(pinkBird, false);
    }

    void CheckToWin(eng::Node* curObj, eng::Vec3 defaultPos) {
        if (StaticFunction::GetDistanceByMagnitude(popCorn, bapRoi) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        if (!curObj || level_kit::SamePos(curObj->localPosition(), defaultPos)) return;
        level_kit::TickFail(curObj);
        scene().tweens.start(curObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(bapRoi);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            level_kit::TickWin(bapRoi);
            level_kit::SetActive(bapRoi, true);
            level_kit::SetActive(pinkBird, true);
            level_kit::SetActive(popCorn, false);
        });
        Level::HandleWin(currentObj);
    }
};

class ObjNewLevel65 : public DropObject<NewLevel65, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjNewLevel65)
};

ENG_REGISTER(NewLevel65);
ENG_REGISTER(ObjNewLevel65);
