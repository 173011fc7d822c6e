// Level 18: through green glasses the chicken cannot see the green fox. Rub the glasses off.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Decides the level on the glasses alone and shows the result by exchanging two chicken nodes.
// CheckToWin either starts HandleWin, whose delayed step hides the glasses and the calm chicken
// and shows the scared one, or marks a failure and repairs both erasable textures. ResetLevel
// reverses the exchange and is also the clean-up on disable.
class Level18 : public Level {
public:
    ENG_TYPE_NAME(Level18)
    eng::Node* greenGlass = nullptr;  // erasable, the one tested
    eng::Node* Chicken = nullptr;     // erasable
    eng::Node* ScaredChicken = nullptr;

    void onCreate() override {
        greenGlass = Get_Child_Obj::Get_Child(node(), "GreenGlass");
        Chicken = Get_Child_Obj::Get_Child(node(), "Chicken");
        ScaredChicken = Get_Child_Obj::Get_Child(node(), "ScaredChicken");
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        // Rubbing 70 percent of the glasses fails, and so does wiping out the chicken while the
        // glasses stay on, because Chicken is never measured.
        if (Mn_CheckTexture::CheckTexture_Removed(greenGlass, 85)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(node());
        level_kit::Restore(greenGlass);
        level_kit::Restore(Chicken);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(node());
        // The win mark and the base win handling do not wait for this swap; the pointers are
        // tested inside because the body runs later.
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Chicken) Chicken->setActive(false);
            if (ScaredChicken) ScaredChicken->setActive(true);
            if (greenGlass) greenGlass->setActive(false);
        });
        Level::HandleWin(currentObj);
    }

    // Chicken can be both partly rubbed and hidden by a win, so it needs its active flag and its
    // texture put back.
    void ResetLevel() override {
        if (Chicken) Chicken->setActive(true);
        if (ScaredChicken) ScaredChicken->setActive(false);
        if (greenGlass) greenGlass->setActive(true);
        level_kit::Restore(greenGlass);
        level_kit::Restore(Chicken);
        Level::ResetLevel();
    }
};

class ObjLevel18 : public LevelObject<Level18, ReleaseGuard::LevelFoundAndCurrentObj> {
public:
    ENG_TYPE_NAME(ObjLevel18)
};

ENG_REGISTER(Level18);
ENG_REGISTER(ObjLevel18);
