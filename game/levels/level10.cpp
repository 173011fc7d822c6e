// Level 10: the girl hides behind a scary mask; rub it off in one stroke and she is pretty.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Rubbing at Mask is judged as a whole: CheckToWin passes the threshold 80, and a miss restores
// Mask, so partial strokes do not add up over several checks. A pass goes to HandleWin, which
// swaps Girl for PrettyGirl. Disabling the level runs ResetLevel, which undoes that swap and
// refills Mask for the next play.
class Level10 : public Level {
public:
    ENG_TYPE_NAME(Level10)
    eng::Node* Mask = nullptr;  // erasable
    eng::Node* Girl = nullptr;
    eng::Node* PrettyGirl = nullptr;

    void onCreate() override {
        Mask = Get_Child_Obj::Get_Child(node(), "Mask");
        Girl = Get_Child_Obj::Get_Child(node(), "Girl");
        PrettyGirl = Get_Child_Obj::Get_Child(node(), "PrettyGirl");
        // The answer stays hidden whatever the scene left on.
        if (PrettyGirl) PrettyGirl->setActive(false);
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Mask, 80)) {
            HandleWin(nullptr);
            // Without this return a win would fall through to the fail tick and put Mask back.
            return;
        }
        level_kit::TickFail(Girl);
        level_kit::Restore(Mask);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(Girl);
        // The base win handling below does not wait for this swap; Girl stays up for another half
        // second.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Girl) Girl->setActive(false);
            if (PrettyGirl) PrettyGirl->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        if (Girl) Girl->setActive(true);
        if (PrettyGirl) PrettyGirl->setActive(false);
        level_kit::Restore(Mask);
        Level::ResetLevel();
    }
};

class ObjLevel10 : public LevelObject<Level10, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel10)
};

ENG_REGISTER(Level10);
ENG_REGISTER(ObjLevel10);
