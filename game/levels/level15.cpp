// Level 15: no key needed to get home: rub the chain off the door in one stroke.
#include "engine/core/scene.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// One erasable node decides the level: CheckToWin passes a sufficient rub to HandleWin and
// otherwise restores Chain. A win hides Chain and shows HomeView2 after half a second, and
// ResetLevel reverses that on disable. The nodes are found by name in onCreate, so the names in
// the scene must match.
class Level15 : public Level {
public:
    ENG_TYPE_NAME(Level15)
    eng::Node* Chain = nullptr;  // erasable
    eng::Node* HomeView2 = nullptr;
    eng::Node* posTick = nullptr;

    void onCreate() override {
        Chain = Get_Child_Obj::Get_Child(node(), "Chain");
        HomeView2 = Get_Child_Obj::Get_Child(node(), "HomeView2");
        posTick = Get_Child_Obj::Get_Child(node(), "PosTick");
        // The answer stays hidden whatever the scene left on.
        if (HomeView2) HomeView2->setActive(false);
    }
    void onUpdate() override { ShowMousePoint(); }
    void onDisable() override { ResetLevel(); }

    void CheckToWin() {
        if (Mn_CheckTexture::CheckTexture_Removed(Chain, 70)) {
            HandleWin(nullptr);
            return;
        }
        level_kit::TickFail(posTick);
        // Failed tries do not add up: after one that clears 40, the next starts from a whole
        // chain, still needing 70.
        level_kit::Restore(Chain);
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posTick);
        Mn_Corotine::DelayFunc(this, 0.5f, [this] {
            if (Chain) Chain->setActive(false);
            if (HomeView2) HomeView2->setActive(true);
        });
        Level::HandleWin(currentObj);
    }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::Restore(Chain);
        // A win switches the node off, so it is turned on again as well as restored.
        if (Chain) Chain->setActive(true);
        if (HomeView2) HomeView2->setActive(false);
    }
};

class ObjLevel15 : public LevelObject<Level15, ReleaseGuard::LevelFound> {
public:
    ENG_TYPE_NAME(ObjLevel15)
};

ENG_REGISTER(Level15);
ENG_REGISTER(ObjLevel15);
