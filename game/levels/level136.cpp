// Level 136: the pig snores; hold its snout shut until it runs out of breath and wakes.
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level136 : public Level {
public:
    ENG_TYPE_NAME(Level136)
    eng::Node* SleepPig = nullptr;
    eng::Node* RedPig = nullptr;      // out of breath
    eng::Node* WakeUpPig = nullptr;
    bool checkMouseOnPig = false;     // the pointer is being held
    float timeOnSleepPig = 0;         // seconds held so far
    float timePigCanBreath = 1.5f;    // seconds of one hold that win
    float timeWakeUp = 1;             // seconds from the win until the pig is awake

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("timePigCanBreath", timePigCanBreath);
        v.field("timeWakeUp", timeWakeUp);
    }

    void onCreate() override {
        SleepPig = Get_Child_Obj::Get_Child(node(), "SleepPig");
        RedPig = Get_Child_Obj::Get_Child(node(), "RedPig");
        WakeUpPig = Get_Child_Obj::Get_Child(node(), "WakeUpPig");
        ShowPigs(true, false, false);
    }

    void onDisable() override { ResetLevel(); }

    void onUpdate() override {
        if (!checkMouseOnPig) return;
        timeOnSleepPig += scene().time.deltaTime;
        if (timeOnSleepPig >= timePigCanBreath) {
            HandleWin(nullptr);
            checkMouseOnPig = false;
        }
    }

    // The hold ends here too: a press whose release never reached the level (the help panel
    // opened, the level left mid-hold) would otherwise win on its own on the next visit.
    void ResetLevel() override {
        Level::ResetLevel();
        ShowPigs(true, false, false);
        ResetCountTimePig();
    }

    void ResetCountTimePig() {
        timeOnSleepPig = 0;
        checkMouseOnPig = false;
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(RedPig);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] { ShowPigs(false, true, false); });
        Mn_Corotine::DelayFunc(this, timeWakeUp, [this] {
            if (RedPig) RedPig->setActive(false);
            if (WakeUpPig) WakeUpPig->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

private:
    void ShowPigs(bool sleep, bool red, bool awake) {
        if (SleepPig) SleepPig->setActive(sleep);
        if (RedPig) RedPig->setActive(red);
        if (WakeUpPig) WakeUpPig->setActive(awake);
    }
};

// On the sleeping pig: a press starts a hold, a release ends it.
class ObjLevel136 : public CheckClick {
public:
    ENG_TYPE_NAME(ObjLevel136)
    eng::Node* objParent = nullptr;

    void onCreate() override { GetTransformParent(objParent); }

    void HandleClick(eng::Node* /*currentObj*/) override {
        if (auto* level = objParent ? objParent->get<Level136>() : nullptr) level->checkMouseOnPig = true;
    }

    void HandleEndClick(eng::Node* currentObj) override {
        if (!currentObj) return;
        if (auto* level = objParent ? objParent->get<Level136>() : nullptr) {
            level->timeOnSleepPig = 0;
            level->checkMouseOnPig = false;
        }
    }
};

ENG_REGISTER(Level136);
ENG_REGISTER(ObjLevel136);
