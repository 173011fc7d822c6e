// New level 89: won by resting two fingers on the scene at once for long enough.
#include "engine/core/scene.h"
#include "engine/draw/camera.h"
#include "engine/ui/input.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class NewLevel89 : public Level {
public:
    ENG_TYPE_NAME(NewLevel89)
    eng::Node* startLight = nullptr;   // "StartLights"
    eng::Node* endLight = nullptr;     // "FinishLights"
    // Game seconds, summed once per finger per frame: both fingers on something add twice
    // the frame time, so the 3 it needs come after 1.5 s.
    float countTime = 0;

    void onCreate() override {
        startLight = Get_Child_Obj::Get_Child(node(), "StartLights");
        endLight = Get_Child_Obj::Get_Child(node(), "FinishLights");
    }

    void onUpdate() override {
        const eng::Input& in = scene().input;
        const int touches = in.touchCount();
        // A finger lifted, or a third one, starts the count again.
        if (touches != 2) countTime = 0;
        for (int i = 0; i < touches; ++i) {
            if (in.touchCount() != 2) break;
            eng::Vec3 at = scene().camera.screenToWorld(in.touch(i).position, 0);
            if (!scene().physics().rayCastAll(at.xy(), {0, 0}, 0).empty()) {
                countTime += scene().time.deltaTime;
                if (countTime >= 3) HandleWin(nullptr);
            } else {
                countTime = 0;
            }
        }
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        countTime = 0;
        level_kit::SetActive(startLight, true);
        level_kit::SetActive(endLight, false);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            level_kit::SetActive(startLight, false);
            level_kit::SetActive(endLight, true);
        });
        Level::HandleWin(currentObj);
    }
};

// Nothing of its own: a marker the scene carries.
class ObjNewLevel89 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ObjNewLevel89)
};

ENG_REGISTER(NewLevel89);
ENG_REGISTER(ObjNewLevel89);
