// Level 20: rocks block the road home. Rub them off in one stroke and the car drives on.
#include "engine/core/anim.h"
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

class Level20 : public Level {
public:
    ENG_TYPE_NAME(Level20)
    eng::Node* Road2 = nullptr;  // erasable
    eng::Node* Car = nullptr;    // drives off with the "CarLevel20" animation state
    eng::Node* posTick = nullptr;

    void onCreate() override {
        Road2 = Get_Child_Obj::Get_Child(node(), "Road2");
        Car = Get_Child_Obj::Get_Child(node(), "Car");
        posTick = Get_Child_Obj::Get_Child(node(), "posTick");
        if (Car) carPos_ = Car->localPosition();
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Road2, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posTick);
        level_kit::Restore(Road2);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (auto* anim = Car ? Car->get<eng::Animation>() : nullptr) anim->play("CarLevel20");
            if (Road2) Road2->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Road2);
        if (Road2) Road2->setActive(true);
        // The drive keeps its state, but a replay starts with the car before the rocks: a
        // drive cut short would go on when the level comes back, and a finished one would
        // leave the car already home.
        if (Car) {
            if (auto* anim = Car->get<eng::Animation>()) anim->stop();
            Car->setLocalPosition(carPos_);
        }
    }

private:
    eng::Vec3 carPos_{0, 0, 0};
};

class ObjLevel20 : public LevelObject<Level20, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel20)
};

ENG_REGISTER(Level20);
ENG_REGISTER(ObjLevel20);
